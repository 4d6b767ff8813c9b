#pragma once

#include "CoreKit/JSONObjectReader.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// Addresses in the browser's own files: the absolute text, read back from
// that text; a text that does not parse as an address fails the file.
struct BrowserFileURL {
    BrowserFileURL() = delete;

    static std::string text(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }
    static QUrl fromJSON(const nlohmann::json& value);
    static QUrl required(const JSONObjectReader& reader, std::string_view key);
    static std::optional<QUrl> optional(const JSONObjectReader& reader, std::string_view key);
};

}  // namespace qiv
