#pragma once

#include "BrowserFeature/PagePort/BrowserFormPromptKind.h"

#include <string>

namespace qiv {

// A pending question about sending a form.
struct BrowserFormPrompt {
    std::string tabID;
    BrowserFormPromptKind kind = BrowserFormPromptKind::Resubmission;
    // About reloading a form result after the tab was restored, not a
    // navigation the page started itself.
    bool afterRestore = false;

    bool operator==(const BrowserFormPrompt&) const = default;
};

}  // namespace qiv
