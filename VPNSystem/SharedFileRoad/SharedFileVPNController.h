#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/OneShot.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/VPNController.h"
#include "VPNKit/Config/SharedTunnelConfigStore.h"
#include "VPNKit/Config/XrayConfigBuilder.h"
#include "VPNSystem/Manager/TunnelManagementPort.h"
#include "VPNSystem/Manager/TunnelProgramManagerStore.h"
#include "VPNSystem/Manager/TunnelProgramSession.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The application never constructs this controller; it is kept, in a target
// of its own, as the tested client of the tunnel program's shared-file road
// (start without options, settings in the shared file, renewal by reload),
// which the program still serves.
//
// A second VPN controller that drives the tunnel program's VPN configuration
// directly through its management socket and hands the tunnel its settings in
// the shared configuration file instead of in start options. Renewal rewrites
// that file and asks the running tunnel to reload it. Its connect runs the
// same start supervision as the system tunnel controller, on its own budget.
//
// Only the configuration naming our tunnel program is ever used: when none is
// saved a new one is made, a configuration of another program is never taken
// over. Held by shared_ptr (make()): a disconnect keeps it alive while it
// runs; every other operation ends early once it is let go. The port, the
// clock and the sleeper must outlive it. Used from one thread.
class SharedFileVPNController final : public VPNController,
                                      public std::enable_shared_from_this<SharedFileVPNController> {
public:
    using ServerNow = std::function<Date()>;

    // The name the system shows; also the server address of a configuration
    // saved only to obtain permission, until a connect writes the real one.
    static constexpr const char* localizedDescription = "veltrasso";
    // A connect's whole budget, from the prepared manager; the connect wait
    // and start grace within it are the start supervision's.
    static constexpr Nanoseconds totalTimeout = std::chrono::seconds(60);
    static constexpr Nanoseconds probeMessageTimeout = std::chrono::seconds(10);  // wait for the reload reply
    static constexpr Nanoseconds stopWait = std::chrono::seconds(8);              // for an earlier tunnel to go down
    static constexpr Milliseconds pollInterval{200};
    static constexpr std::size_t statusBuffer = 8;  // newest statuses a slow consumer keeps

    struct Dependencies {
        TunnelManagementPort& port;
        Clock& clock;
        Sleeper& sleeper;
        ServerNow serverNow;  // the backend's clock, against which profile times are given
    };

    // `directory` holds the shared configuration (and the tunnel's disconnect
    // marker); the saved VPN configuration names it (made absolute) for the
    // tunnel program, which reads the same one. Touches nothing.
    static std::shared_ptr<SharedFileVPNController> make(Dependencies dependencies,
                                                         std::string providerBundleIdentifier,
                                                         const std::filesystem::path& directory,
                                                         XrayConfigBuilder::LogLevel logLevel);
    ~SharedFileVPNController() override;

    QCoro::Task<void> connect(TunnelProfile profile, CancelToken token = {}) override;
    using VPNController::connect;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> requestPermission(CancelToken token = {}) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> disconnectAndRemoveConfiguration() override;
    QCoro::Task<bool> updateActiveProfile(TunnelProfile profile, std::int64_t generation) override;
    QCoro::Task<std::optional<ActiveTunnelSummary>> activeTunnelSummary() override;
    QCoro::Task<std::optional<TunnelDisconnectReason>> lastDisconnectReason() override;
    QCoro::Task<VPNStatus> currentStatus() override;
    // The own configuration's status, then every change; the newest eight wait
    // for a slow consumer. Before any own configuration exists it reports
    // invalid, then follows the one the next connect or permission saves.
    AsyncStream<VPNStatus> statusStream() override;

    // The core configuration text for a profile; throws vpnConfigurationFailed
    // with the user's text when the profile cannot become one.
    static std::string makeXrayConfigJSON(const TunnelProfile& profile, XrayConfigBuilder::LogLevel logLevel);
    static VPNStatus map(const TunnelStatus& status, Date now);

    const SharedTunnelConfigStore& configStore() const { return configStore_; }
    std::int64_t generation() const;

private:
    using Handle = std::shared_ptr<TunnelProgramManagerHandle>;
    SharedFileVPNController(const SharedFileVPNController&) = delete;
    SharedFileVPNController& operator=(const SharedFileVPNController&) = delete;

    struct ExitIPContext {
        std::string configId;
        std::optional<std::string> exitIPHost;
        RouteType routeType = RouteType::Unknown;
        bool ipv6Tunneled = false;
        TunnelMode matchMode = TunnelMode::Auto;
    };

    // Who follows the own configuration's status: told when a prepare caches
    // another configuration, so that a stream opened before it can follow it.
    struct Followers {
        std::mutex lock;
        std::optional<std::string> managerId;
        std::vector<OneShot<bool>> waiting;
    };

    SharedFileVPNController(Dependencies dependencies, std::string providerBundleIdentifier,
                            const std::filesystem::path& directory, XrayConfigBuilder::LogLevel logLevel);

    bool isOwn(const TunnelVPNConfiguration& configuration) const;
    Handle handle(LoadedTunnelConfiguration loaded) const;
    void cache(Handle manager);
    // The first own configuration; every later own one is removed.
    QCoro::Task<std::optional<LoadedTunnelConfiguration>> loadUniqueManager();
    QCoro::Task<Handle> existingManager();
    // existingManager() with its failure turned into none.
    QCoro::Task<Handle> existingManagerOrNone();
    QCoro::Task<Handle> preparedManager(std::string serverAddress);
    // The caller holds configLock_.
    void writeSharedConfig(const TunnelProfile& profile, std::string xrayJSON, std::string configId);
    bool writeRenewedConfig(const TunnelProfile& profile, std::string xrayJSON, std::int64_t expectedGeneration,
                            bool isConnected);
    std::int64_t raiseGeneration();
    bool isCurrent(std::int64_t token, const CancelToken& cancel) const;
    QCoro::Task<void> stopIfRunning(std::shared_ptr<TunnelSessionControlling> session, std::int64_t token,
                                    CancelToken cancel);
    // `followers` outlives the controller, so the stream can end after it.
    QCoro::Task<void> relayStatus(std::shared_ptr<Followers> followers, AsyncStream<VPNStatus> out);

    TunnelManagementPort& port_;
    Clock& clock_;
    Sleeper& sleeper_;
    ServerNow serverNow_;
    const std::string providerBundleIdentifier_;
    SharedTunnelConfigStore configStore_;
    const XrayConfigBuilder::LogLevel logLevel_;

    mutable std::mutex lock_;  // generation_ and cachedManager_
    std::mutex configLock_;    // the shared file and exitIPContext_; taken before lock_
    Handle cachedManager_;
    std::int64_t generation_ = 0;
    std::optional<ExitIPContext> exitIPContext_;
    std::shared_ptr<Followers> followers_ = std::make_shared<Followers>();
    LifetimeGuard lifetime_;
};

}  // namespace qiv
