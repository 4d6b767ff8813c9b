#include "DomainKit/Browser/BrowserNavigationPolicy.h"

namespace qiv {
namespace {

// The first four rules, shared by both overloads; nothing when the scheme is
// one that may go to another application.
std::optional<BrowserNavigationDecision> decideBuiltIn(const std::optional<QUrl>& url, bool isMainFrame) {
    if (!url || url->scheme().isEmpty()) return BrowserNavigationDecision::block();
    const QString scheme = url->scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return BrowserNavigationDecision::allow();
    if (scheme == QLatin1String("about")) {
        const QString whole = url->toString(QUrl::FullyEncoded).toLower();
        if (whole == QLatin1String("about:blank") || whole == QLatin1String("about:srcdoc")) {
            return BrowserNavigationDecision::allow();
        }
        return BrowserNavigationDecision::block();
    }
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob")) {
        return isMainFrame ? BrowserNavigationDecision::block() : BrowserNavigationDecision::allow();
    }
    return std::nullopt;
}

bool isBlocked(const QUrl& url) {
    return BrowserNavigationPolicy::blockedSchemes().contains(url.scheme().toLower().toStdString());
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool hasScheme(const std::optional<QUrl>& url, const char* scheme) {
    return url && url->scheme().toLower() == QLatin1String(scheme);
}

}  // namespace

const std::set<std::string>& BrowserNavigationPolicy::blockedSchemes() {
    static const std::set<std::string> schemes{
        "file",     "javascript",  "vbscript",          "content",
        "intent",   "divoza",      "smb",               "afp",
        "nfs",      "cifs",        "vnc",               "ssh",
        "telnet",   "ftp",         "ftps",              "sftp",
        "rdp",      "x-man-page",  "help",              "applescript",
        "x-apple-helpbasic",       "x-apple.systempreferences",
        "ms-settings", "jar",      "view-source",
    };
    return schemes;
}

BrowserNavigationDecision BrowserNavigationPolicy::decide(const std::optional<QUrl>& url, bool isMainFrame,
                                                          bool isUserInitiated) {
    if (auto decision = decideBuiltIn(url, isMainFrame)) return *decision;
    if (!isBlocked(*url) && isMainFrame && isUserInitiated) return BrowserNavigationDecision::confirmExternal(*url);
    return BrowserNavigationDecision::block();
}

BrowserNavigationDecision BrowserNavigationPolicy::decide(const std::optional<QUrl>& url, bool isMainFrame,
                                                          bool isLinkActivated, BrowserUserGestureGate& gesture,
                                                          double now) {
    if (auto decision = decideBuiltIn(url, isMainFrame)) return *decision;
    if (!isBlocked(*url) && isMainFrame && isLinkActivated && gesture.consume(now)) {
        return BrowserNavigationDecision::confirmExternal(*url);
    }
    return BrowserNavigationDecision::block();
}

BrowserNavigationPolicy::FormDecision BrowserNavigationPolicy::formDecision(NavigationKind kind,
                                                                            const std::optional<std::string>& method,
                                                                            const std::optional<QUrl>& targetURL,
                                                                            const std::optional<QUrl>& currentURL,
                                                                            bool isRestoring, bool userConfirmed) {
    const FormDecision resubmission = isRestoring     ? FormDecision::BlockedDuringRestore
                                      : userConfirmed ? FormDecision::Proceed
                                                      : FormDecision::ConfirmResubmission;
    const auto insecureCheck = [&] {
        if (hasScheme(currentURL, "https") && hasScheme(targetURL, "http")) {
            return userConfirmed ? FormDecision::Proceed : FormDecision::ConfirmInsecureSubmission;
        }
        return FormDecision::Proceed;
    };
    if (kind == NavigationKind::FormResubmitted) return resubmission;
    if (method && upper(*method) == "POST") {
        switch (kind) {
            case NavigationKind::BackForward:
            case NavigationKind::Reload: return resubmission;
            case NavigationKind::LinkActivated:
                return isRestoring ? FormDecision::BlockedDuringRestore : FormDecision::Proceed;
            case NavigationKind::FormSubmitted:
            case NavigationKind::Other: return isRestoring ? FormDecision::BlockedDuringRestore : insecureCheck();
            case NavigationKind::FormResubmitted: return resubmission;
        }
    }
    return kind == NavigationKind::FormSubmitted ? insecureCheck() : FormDecision::Proceed;
}

std::string BrowserNavigationPolicy::externalDisplayName(const QUrl& url) {
    return url.scheme().toLower().toStdString();
}

}  // namespace qiv
