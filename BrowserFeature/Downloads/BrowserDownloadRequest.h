#pragma once

#include "DomainKit/Browser/BrowserScope.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// What the driver knows of a download when the engine asks where to save it.
// The centre keeps it, by id, while its confirmation waits.
struct BrowserDownloadRequest {
    std::string id;
    BrowserScope scope = BrowserScope::Normal;
    std::optional<std::string> suggestedName;
    // The response's address, else the one that started the download.
    std::optional<QUrl> url;
    std::optional<QUrl> pageURL;
    std::optional<std::string> mimeType;
    // Named by the page's resource helper.
    std::optional<std::string> publicResourceKind;
    // Negative when unknown.
    std::int64_t expectedBytes = -1;
    std::optional<std::string> tabID;

    bool operator==(const BrowserDownloadRequest&) const = default;
};

}  // namespace qiv
