#pragma once

#include "DomainKit/Browser/BrowserNavigationDecision.h"
#include "DomainKit/Browser/BrowserUserGestureGate.h"

#include <QtCore/QUrl>

#include <optional>
#include <set>
#include <string>

namespace qiv {

// Which addresses a page may load, which go to another application after the
// user confirms, which are refused; and when a form needs the user's word.
// Pure; the page asks it for every navigation of every frame.
class BrowserNavigationPolicy {
public:
    BrowserNavigationPolicy() = delete;

    enum class NavigationKind {
        LinkActivated,
        FormSubmitted,
        BackForward,
        Reload,
        FormResubmitted,
        Other,
    };

    enum class FormDecision {
        Proceed,
        ConfirmResubmission,
        BlockedDuringRestore,
        ConfirmInsecureSubmission,
    };

    // Schemes never offered to another application, lower-case.
    static const std::set<std::string>& blockedSchemes();

    // http(s) and about:blank/srcdoc load; data and blob only in frames; any
    // other scheme not blocked is offered for a user-initiated main-frame navigation.
    static BrowserNavigationDecision decide(const std::optional<QUrl>& url, bool isMainFrame, bool isUserInitiated);
    // The same, with the offer tied to a fresh input on the page's gesture
    // gate; the gate is used up only by a request that would be offered.
    static BrowserNavigationDecision decide(const std::optional<QUrl>& url, bool isMainFrame, bool isLinkActivated,
                                            BrowserUserGestureGate& gesture, double now);

    static FormDecision formDecision(NavigationKind kind, const std::optional<std::string>& method,
                                     const std::optional<QUrl>& targetURL, const std::optional<QUrl>& currentURL,
                                     bool isRestoring, bool userConfirmed);

    // The scheme, lower-cased, or "".
    static std::string externalDisplayName(const QUrl& url);
};

}  // namespace qiv
