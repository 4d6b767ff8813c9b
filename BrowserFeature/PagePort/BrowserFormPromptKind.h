#pragma once

namespace qiv {

// Why a page holds a form back for the user.
enum class BrowserFormPromptKind {
    // The form data would be sent again (reload, a step back to a form result).
    Resubmission,
    // A secure page would send a form to a non-secure address.
    InsecureSubmission,
};

}  // namespace qiv
