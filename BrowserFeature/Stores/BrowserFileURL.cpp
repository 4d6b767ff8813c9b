#include "BrowserFeature/Stores/BrowserFileURL.h"

#include "CoreKit/JSONError.h"

namespace qiv {

QUrl BrowserFileURL::fromJSON(const nlohmann::json& value) {
    if (!value.is_string()) {
        throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, "expected an address string");
    }
    const auto& text = value.get_ref<const std::string&>();
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (text.empty() || !url.isValid()) {
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, "not an address");
    }
    return url;
}

QUrl BrowserFileURL::required(const JSONObjectReader& reader, std::string_view key) {
    const nlohmann::json value = reader.required<nlohmann::json>(key);
    try {
        return fromJSON(value);
    } catch (JSONDecodingError& error) {
        error.prependKey(key);
        throw;
    }
}

std::optional<QUrl> BrowserFileURL::optional(const JSONObjectReader& reader, std::string_view key) {
    const nlohmann::json* value = reader.raw(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    try {
        return fromJSON(*value);
    } catch (JSONDecodingError& error) {
        error.prependKey(key);
        throw;
    }
}

}  // namespace qiv
