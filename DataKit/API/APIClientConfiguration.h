#pragma once

#include <QtCore/QUrl>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// Thrown when the configured backend address cannot be used.
class InvalidBaseURLError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The fixed settings of the backend client. No field has a default: every
// caller states each one (forDataStack states the application's).
struct APIClientConfiguration {
    struct Platform {
        static constexpr const char* ios = "ios";
        static constexpr const char* macos = "macos";
        static std::vector<std::string> all() { return {ios, macos}; }
    };

    QUrl baseURL;  // https, or http for a loopback host only (checkBaseURL)
    std::string platform;
    std::string appVersion;
    std::int64_t appBuild;
    std::string osVersion;
    std::string acceptLanguage;
    double timeoutInterval;         // seconds, when an endpoint gives none
    double proactiveRefreshLeeway;  // seconds: refresh when the token expires within this
    double deviceCacheTTL;          // seconds; only enters the confirmation window
    double pendingDeletionMaxAge;   // seconds

    // The window in which a deletion confirmation counts as timely.
    double deletionConfirmationWindow() const { return timeoutInterval + deviceCacheTTL; }

    // The backend address from the "API_BASE_URL" setting. Tokens and the device
    // key travel in request bodies, so only https is accepted, and plain http
    // only for a loopback host (127.0.0.1, ::1, localhost: a local test backend).
    // Anything else throws InvalidBaseURLError with a message saying why.
    static QUrl validatedBaseURL(std::string_view text);
    // The same rule for an address already parsed; throws InvalidBaseURLError.
    static void checkBaseURL(const QUrl& url);

    // The application's configuration: this platform, a 20 s request timeout,
    // a 30 s refresh leeway, a 10 s device cache and a 24 h pending-deletion age.
    static APIClientConfiguration forDataStack(QUrl baseURL, std::string appVersion, std::int64_t appBuild,
                                               std::string osVersion, std::string acceptLanguage);
};

}  // namespace qiv
