#pragma once

#include <concepts>

#include <nlohmann/json.hpp>

namespace qiv {

class JSONObjectReader;
class JSONObjectWriter;
class JSONValueReader;

// How a type joins JSON coding. Built in: bool, integers (exact 64-bit, plain digits
// only: 3.0 is no integer; see signedFromJSON), double (any number), std::string,
// Date (RFC 3339 text), std::optional (absent member when empty), std::vector,
// std::map<std::string, X> (a plain map: keys never converted) and nlohmann::json
// (taken and written as is, keys untouched).
// Everything else is one of:
//
// A record, coded field by field (keys follow the caller's key mode):
//     void encode(JSONObjectWriter& w) const;
//     static T decode(const JSONObjectReader& r);
//
// A value of its own shape (a tagged scalar, a value that reads any JSON):
//     nlohmann::json toJSON(bool snakeCaseKeys) const;
//     static T fromJSON(const JSONValueReader& v);   // sees null too
//
// A type that cannot have members (an enum): specialise JSONValueCoding<T> with
//     static nlohmann::json toJSON(const T& value, bool snakeCaseKeys);
//     static T fromJSON(const JSONValueReader& v);
template <class T>
struct JSONValueCoding {};

template <class T>
concept JSONEncodableRecord = requires(const T& value, JSONObjectWriter& writer) {
    value.encode(writer);
};

template <class T>
concept JSONDecodableRecord = requires(const JSONObjectReader& reader) {
    { T::decode(reader) } -> std::same_as<T>;
};

template <class T>
concept JSONEncodableValue = requires(const T& value) {
    { value.toJSON(true) } -> std::convertible_to<nlohmann::json>;
};

template <class T>
concept JSONDecodableValue = requires(const JSONValueReader& reader) {
    { T::fromJSON(reader) } -> std::same_as<T>;
};

template <class T>
concept JSONEncodableByTrait = requires(const T& value) {
    { JSONValueCoding<T>::toJSON(value, true) } -> std::convertible_to<nlohmann::json>;
};

template <class T>
concept JSONDecodableByTrait = requires(const JSONValueReader& reader) {
    { JSONValueCoding<T>::fromJSON(reader) } -> std::same_as<T>;
};

}  // namespace qiv
