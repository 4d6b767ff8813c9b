#pragma once

#include "BrowserFeature/Rules/BrowserDownloadKind.h"
#include "DomainKit/Browser/BrowserScope.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// A download waiting for the user's yes or no, with what the sheet shows. Its
// flags are computed once, when the request arrives. File names and hosts
// shown are isolated, so right-to-left text cannot reorder the line.
struct BrowserDownloadConfirmation {
    std::string id;
    BrowserScope scope = BrowserScope::Normal;
    // Already unique in the target folder.
    std::string fileName;
    // Of the page, else of the source; empty when neither is a web address.
    std::string host;
    // Negative when unknown.
    std::int64_t expectedBytes = -1;
    bool isDangerous = false;
    // Cannot be confirmed, only cancelled.
    bool insufficientSpace = false;
    // The source's host when it differs from the page's.
    std::optional<std::string> downloadHost;
    std::optional<std::string> tabID;
    // The chosen folder is unusable; the file goes to the default one.
    bool usesFallbackDirectory = false;

    std::string badge() const;
    BrowserDownloadKind kind() const;
    std::string displayFileName() const;
    // "1.5 MB · ⁨example.com⁩", "大小未知".
    std::string displayDetail() const;
    // "来自 ⁨cdn.example⁩"; none without a separate download host.
    std::optional<std::string> sourceLine() const;

    bool operator==(const BrowserDownloadConfirmation&) const = default;
};

}  // namespace qiv
