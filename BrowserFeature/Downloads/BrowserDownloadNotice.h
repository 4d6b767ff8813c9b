#pragma once

#include <optional>
#include <string>

namespace qiv {

// A notice the download centre asks a window's session to show, with the
// button that opens or retries the download it names.
struct BrowserDownloadNotice {
    enum class Action { OpenDownload, RetryDownload };

    std::string text;
    std::optional<Action> action;
    // The download the action is for; empty without an action.
    std::string downloadID;

    bool operator==(const BrowserDownloadNotice&) const = default;
};

}  // namespace qiv
