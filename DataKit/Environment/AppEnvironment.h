#pragma once

#include "DataKit/Environment/AppBundle.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace qiv {

// The application cannot start: its bundle names no usable backend address.
class MissingBackendAddressError : public std::runtime_error {
public:
    MissingBackendAddressError();
};

// The values the data layer is configured with, read once at start-up from
// the application's bundle.
struct AppEnvironment {
    static constexpr const char* defaultBundleIdentifier = "com.divoza.mac";
    static constexpr const char* defaultAppVersion = "0.0.0";

    QUrl apiBaseURL;
    std::string bundleIdentifier;
    std::string appVersion;
    std::int64_t appBuild = 0;
    // The version's and build's Info texts as read (infoText), none when
    // absent: what the application shows, with its own default and the build
    // unparsed. The fields above are what the backend is told.
    std::optional<std::string> versionText{};
    std::optional<std::string> buildText{};

    // None when the bundle names no usable backend address: absent, blank, an
    // unexpanded build setting ("$(" anywhere), not a URL, no host, or not
    // https (plain http only to this machine, as the client accepts it; the
    // scheme in lower case exactly). The address is kept exactly as parsed.
    // A missing identifier, version or build takes its default. Never logs.
    static std::optional<AppEnvironment> load(const AppBundle& bundle);

    // load(), for the start of the application: without an environment it
    // throws MissingBackendAddressError, whose message names "API_BASE_URL".
    static AppEnvironment loadRequired(const AppBundle& bundle);

    // The parse of BuildNumber::parse.
    static std::optional<std::int64_t> buildNumber(std::optional<std::string_view> text);

    // One Info value as text: only a string counts, trimmed of white space and
    // line breaks; blank or holding "$(" counts as absent.
    static std::optional<std::string> infoText(const AppBundle& bundle, const std::string& key);

    bool operator==(const AppEnvironment&) const = default;
};

}  // namespace qiv
