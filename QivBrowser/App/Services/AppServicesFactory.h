#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/KeyValueStore.h"
#include "CoreKit/SecureStore.h"
#include "DataKit/Environment/AppBundle.h"
#include "DataKit/Environment/AppEnvironment.h"
#include "DomainKit/VPN/VPNLocalStoring.h"
#include "QivBrowser/App/Services/AppServices.h"
#include "VPNSystem/Install/TunnelProgramControlling.h"

#include <QtCore/QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qiv {

class UserNotificationPoster;

// The application cannot start; the text says why and is printed as it is.
class AppStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns the bundle (the build's constants with the user's app.ini over them)
// into the running services below the feature models: environment, keychain
// store, transport, data stack, the tunnel program's adapters and the system
// tunnel controller, the VPN and account service bundles. Called once, on the
// main thread, by the composition root. Keeps no state.
class AppServicesFactory {
public:
    // The one suffix of a provider identifier made from the application's.
    static constexpr const char* providerSuffix = ".PacketTunnel";
    static constexpr const char* providerKey = "TUNNEL_PROVIDER_BUNDLE_ID";
    static const char* const defaultSystemPrefix;
    // The tunnel-down guard of an account switch and of quitting.
    static constexpr int guardAttempts = 60;
    // How long the quit waits for the last telemetry flush.
    static constexpr std::chrono::seconds telemetryFlushLimit{2};
    // Whether this is a development build (not Release): only such a build
    // (and its tests) may talk to a tunnel program outside its installed place.
    static const bool developmentBuild;

    struct Options {
        // Both must outlive the services.
        Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
        // Measures usage slices (must outlive the services); none: CLOCK_BOOTTIME.
        const Clock* uptimeClock = nullptr;
        // None: the keychain under the bundle's identifier, without fall-back.
        std::shared_ptr<SecureStore> secureStore;
        // A development run of the tunnel program (`qiv-tunnel --run-dir`);
        // ignored by a release build.
        std::optional<std::filesystem::path> tunnelRunFolder;
        // The tunnel program the configuration service must be (root, this
        // executable). None: the installed program in a release build, no
        // configuration service in a development build. The service is used
        // only when the application's copy of the program declares one.
        std::optional<std::filesystem::path> tunnelProgram;
        // The system's approval of the tunnel program; none: the installed
        // program as systemd runs it, installed through pkexec. Must outlive the services.
        TunnelProgramControlling* programControl = nullptr;
        // Where the application is installed, with its own copy of the
        // tunnel program and the installer that pkexec runs.
        std::filesystem::path installPrefix = "/usr";
        // Where that installer puts the system's tunnel program (fixed by the build).
        std::filesystem::path systemPrefix = defaultSystemPrefix;
    };

    // Throws AppStartError (startFailureText) when the bundle names no usable
    // backend address; nothing else is built then. `settings` holds the
    // tunnel's pending-clear flag; `settings`, `localStore` and `notifier`
    // (none: nothing is posted) must outlive the services.
    static AppServices live(const AppBundle& bundle, KeyValueStore& settings, VPNLocalStoring& localStore,
                            UserNotificationPoster* notifier, Options options);

    // "app.ini 缺少合法的 API_BASE_URL，请检查 <path>".
    static QString startFailureText(const QString& settingsFile);
    // The environment, or AppStartError.
    static AppEnvironment environment(const AppBundle& bundle);
    // The bundle's TUNNEL_PROVIDER_BUNDLE_ID when it is non-empty text without
    // "$(" (used as it is), else the identifier followed by ".PacketTunnel".
    static std::string providerBundleIdentifier(const AppBundle& bundle, const std::string& bundleIdentifier);
    // The run folder of the installed program, unless a development build asks for another.
    static std::filesystem::path tunnelRunFolder(const std::optional<std::filesystem::path>& requested,
                                                 bool development);
};

}  // namespace qiv
