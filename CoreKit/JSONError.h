#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace qiv {

// Where in a JSON document something went wrong, e.g. "data.items[2].at".
// Built from the inside out while the error travels up through the readers,
// so a successful read pays nothing for it.
class JSONCodingPath {
public:
    const std::string& text() const { return text_; }
    void prependKey(std::string_view key);
    void prependIndex(std::size_t index);

private:
    std::string text_;
};

// A JSON text or value that cannot be read as the asked-for type. Reading is all
// or nothing: the first such fault ends the whole read.
class JSONDecodingError : public std::exception {
public:
    enum class Kind {
        dataCorrupted,  // malformed JSON, or a value of the right type that is not valid (a bad date)
        keyNotFound,    // a required member is missing
        valueNotFound,  // a required member is null
        typeMismatch,   // a member has another JSON type, or a number does not fit
    };

    JSONDecodingError(Kind kind, std::string description);

    Kind kind() const { return kind_; }
    // Field names as the record asks for them, array indexes in brackets; empty at the top.
    const std::string& path() const { return path_.text(); }
    const std::string& description() const { return description_; }
    // "<path>: <description>"; never holds more of the payload than the description does.
    const char* what() const noexcept override { return what_.c_str(); }

    void prependKey(std::string_view key);
    void prependIndex(std::size_t index);

private:
    void rebuild();

    Kind kind_;
    JSONCodingPath path_;
    std::string description_;
    std::string what_;
};

// A value that has no JSON form (a NaN or infinite number).
class JSONEncodingError : public std::exception {
public:
    JSONEncodingError(std::string path, std::string description);

    // Wire keys and array indexes, e.g. "events[0].props.score".
    const std::string& path() const { return path_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string path_;
    std::string description_;
    std::string what_;
};

}  // namespace qiv
