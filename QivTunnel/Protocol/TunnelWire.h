#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>
#include <QtCore/QCborValue>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace qiv {

// A message whose fields are not what its operation needs.
class TunnelWireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed reads of message fields: a text is never taken for bytes or the
// other way round, and a wrong type is an error, not a default.
namespace TunnelWire {

QString key(const char* name);

std::optional<std::string> optionalText(const QCborMap& map, const char* name);
std::string text(const QCborMap& map, const char* name);
std::optional<Bytes> optionalBytes(const QCborMap& map, const char* name);
Bytes bytes(const QCborMap& map, const char* name);
std::optional<std::int64_t> optionalInteger(const QCborMap& map, const char* name);
std::int64_t integer(const QCborMap& map, const char* name);
std::optional<bool> optionalBool(const QCborMap& map, const char* name);
std::optional<QCborMap> optionalMap(const QCborMap& map, const char* name);
QCborMap map(const QCborMap& map, const char* name);
std::optional<QCborArray> optionalArray(const QCborMap& map, const char* name);

QCborValue fromBytes(const Bytes& bytes);
QCborValue fromText(const std::string& text);

// JSON values travel as the same CBOR structure. Byte strings and other
// non-JSON values are refused (TunnelWireError).
QCborValue fromJSON(const nlohmann::json& value);
nlohmann::json toJSON(const QCborValue& value);

}  // namespace TunnelWire
}  // namespace qiv
