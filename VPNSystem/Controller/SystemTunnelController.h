#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "DomainKit/VPN/TunnelController.h"
#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "VPNKit/Config/SharedTunnelConfig.h"
#include "VPNSystem/Authorization/TunnelAuthorization.h"
#include "VPNSystem/Gate/TunnelOperationGate.h"
#include "VPNSystem/Gate/TunnelPendingClearFlag.h"
#include "VPNSystem/HandOff/TunnelConfigHandoff.h"
#include "VPNSystem/Install/TunnelProgramControlling.h"
#include "VPNSystem/Manager/TunnelManagerStoring.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// The one object through which the application drives its tunnel: connect,
// disconnect, renewal of the running profile, status, and (through the
// authorization it owns) the grants of the system.
//
// Only a connect's staging, a renewal, the removal of the configuration id and
// a retried store clear pass through the operation gate; everything else runs
// at once and supersedes gated work through the tunnel generation, which every
// connect, disconnect and removal raises.
//
// Collaborators must outlive the controller; the controller must outlive the
// operations it runs (the application keeps one for the whole process).
class SystemTunnelController final : public TunnelController {
public:
    static constexpr const char* localizedDescription = "Qiv 浏览器";
    static constexpr std::chrono::milliseconds defaultPollInterval{200};
    static constexpr Nanoseconds defaultTimeLimit = std::chrono::seconds(60);

    struct Collaborators {
        TunnelProgramControlling& programControl;
        TunnelManagerStoring& managers;
        std::shared_ptr<TunnelConfigDelivering> delivery;  // none: no configuration service
        TunnelPendingClearFlag& pendingClear;
        std::optional<TunnelProgramVersion> embeddedVersion;  // none: the application carries no tunnel program
        Clock& clock;                                         // local time, and elapsed time by its uptime
        Sleeper& sleeper;
        std::function<Date()> serverNow;  // the local clock corrected by the server's offset
        Nanoseconds pollInterval = defaultPollInterval;
    };

    explicit SystemTunnelController(Collaborators collaborators);
    ~SystemTunnelController() override;
    SystemTunnelController(const SystemTunnelController&) = delete;
    SystemTunnelController& operator=(const SystemTunnelController&) = delete;

    // VPNController.
    QCoro::Task<void> connect(TunnelProfile profile, CancelToken token = {}) override;
    QCoro::Task<void> connect(TunnelProfile profile, Nanoseconds timeLimit, CancelToken token = {}) override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> requestPermission(CancelToken token = {}) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> disconnectAndRemoveConfiguration() override;
    QCoro::Task<bool> updateActiveProfile(TunnelProfile profile, std::int64_t generation) override;
    QCoro::Task<std::optional<ActiveTunnelSummary>> activeTunnelSummary() override;
    QCoro::Task<std::optional<TunnelDisconnectReason>> lastDisconnectReason() override;
    QCoro::Task<VPNStatus> currentStatus() override;
    AsyncStream<VPNStatus> statusStream() override;

    // TunnelController: what the VPN screens add, the grants of the system.
    QCoro::Task<TunnelAuthorizationStatus> authorizationStatus() override;
    AsyncStream<TunnelAuthorizationStatus> authorizationUpdates() override;
    // The administrator's authorization of the installation is the approval
    // here; there is no settings page to open, so this only logs.
    void openTunnelProgramSettings() override;

    // The one translation of a platform failure into the domain's error.
    static DomainError mapError(std::exception_ptr failure);
    // The session's status as the domain sees it; `now` stands in for a
    // connected tunnel that reports no start time.
    static VPNStatus map(const TunnelSessionControlling& session, Date now);

    std::int64_t generation() const;

    // The start-up log line of the application's controller: the tunnel program
    // the application carries, its configuration service (there is a client only
    // when the program declares one), and whether the service's identity is
    // checked (a development build has none to check).
    static std::string setupLine(const std::optional<EmbeddedTunnelProgram>& embedded, bool hasServerRequirement);

private:
    // What the connect's staging hands to the start.
    struct Staged {
        std::shared_ptr<TunnelManagerHandle> handle;
        TunnelStartOptions options;
        TunnelConfigHandoff::Route route;
    };

    // What the running tunnel reports through the summary.
    struct ExitIPContext {
        std::string nodeId;
        std::optional<std::string> accountId;
        std::optional<std::string> exitIPHost;
        RouteType routeType = RouteType::Unknown;
        bool ipv6 = false;
        Date expiresAt{};
        TunnelExpiryReason expiryReason = TunnelExpiryReason::ProfileExpired;
        TunnelMode matchMode = TunnelMode::Auto;
    };

    struct Fields {
        std::mutex lock;
        std::int64_t generation = 0;
        std::optional<SharedTunnelConfig> delivered;
        std::optional<ExitIPContext> exitIPContext;
    };

    std::int64_t raiseGeneration();
    bool isCurrent(std::int64_t token, const CancelToken& cancel) const;
    void throwUnlessCurrent(std::int64_t token, const CancelToken& cancel) const;

    QCoro::Task<Staged> stage(TunnelConfigPayload payload, std::string serverAddress, std::int64_t token,
                              CancelToken cancel);
    // The cached handle of the VPN configuration, else a fresh load. Throws the store's failure.
    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> existingManager();
    // False only when there is no VPN configuration. Never throws.
    QCoro::Task<bool> removeMetaConfigId();
    // The gated half of a removal; `withdrawn` is decided once the id is gone.
    QCoro::Task<void> removalStep(OneShot<bool> withdrawn);
    // A connected tunnel this controller holds no record of (one left from
    // before the application started): what the tunnel program reports of it,
    // its owner among it. None when it runs no tunnel or does not answer.
    QCoro::Task<std::optional<ActiveTunnelSummary>> reportedTunnelSummary();
    // The gated renewal of the running profile.
    QCoro::Task<bool> renew(TunnelProfile profile, std::int64_t generation);
    static std::string newConfigId();

    Collaborators collaborators_;
    TunnelOperationGate gate_;
    TunnelConfigHandoff handoff_;
    TunnelAuthorization authorization_;
    std::shared_ptr<Fields> fields_ = std::make_shared<Fields>();
    // The status streams' tasks look here before they touch the controller.
    LifetimeGuard lifetime_;
};

}  // namespace qiv
