#include "CoreKit/JSONError.h"

#include <utility>

namespace qiv {
namespace {

std::string withPath(const std::string& path, const std::string& description) {
    return path.empty() ? description : path + ": " + description;
}

}  // namespace

void JSONCodingPath::prependKey(std::string_view key) {
    std::string joined(key);
    if (!text_.empty() && text_.front() != '[') joined += '.';
    text_ = joined + text_;
}

void JSONCodingPath::prependIndex(std::size_t index) {
    std::string joined = "[" + std::to_string(index) + "]";
    if (!text_.empty() && text_.front() != '[') joined += '.';
    text_ = joined + text_;
}

JSONDecodingError::JSONDecodingError(Kind kind, std::string description)
    : kind_(kind), description_(std::move(description)) {
    rebuild();
}

void JSONDecodingError::prependKey(std::string_view key) {
    path_.prependKey(key);
    rebuild();
}

void JSONDecodingError::prependIndex(std::size_t index) {
    path_.prependIndex(index);
    rebuild();
}

void JSONDecodingError::rebuild() {
    what_ = withPath(path_.text(), description_);
}

JSONEncodingError::JSONEncodingError(std::string path, std::string description)
    : path_(std::move(path)), description_(std::move(description)), what_(withPath(path_, description_)) {}

}  // namespace qiv
