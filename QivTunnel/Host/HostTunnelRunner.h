#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "QivTunnel/Host/HostJournal.h"
#include "QivTunnel/Host/HostRouting.h"
#include "QivTunnel/Service/TunnelRunner.h"
#include "VPNKit/Health/TunnelHealthMonitor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QString>

namespace qiv {

class CoreProcess;
class LogindSleepSource;
class NetlinkPathChangeSource;
class RootTunnelConfigStore;
class TunDevice;
class TunBoundProbeEngine;
class TunnelDisconnectMarkerStore;
class TunnelProbeOutcome;
class TunnelStartConfigLoader;
struct SharedTunnelConfig;
struct TunnelMessage;
struct TunnelMessageResponse;

// The tunnel on this host. A start: the loader picks the configuration (or,
// for a start without options whose VPN configuration names a shared folder,
// the owner's file there is read; see SharedConfigFolder), the policy checks
// the core's part, the TUN link, rules and routes come up, the
// core starts as its own user on the TUN, the in-tunnel probe must pass (one
// the node rejects is tried again every 2 s while the credential is within
// its grace: a fresh credential may not have reached the node yet), and
// only then is DNS switched; the health monitor watches from there. Every
// change is journalled first, and a teardown (on stop, on the core's exit, on
// a verdict, on SIGTERM) gives DNS back first, then the rest. While the
// tunnel runs, the machine's sleep pauses the health monitor and a wake
// starts its counts afresh.
class HostTunnelRunner : public TunnelRunner {
    Q_OBJECT

public:
    struct Options {
        std::filesystem::path stateDir = "/var/lib/qiv-tunnel";
        std::filesystem::path corePath;
        std::string coreUser = "qiv-tunnel-core";
        std::filesystem::path resolverFile = "/etc/resolv.conf";
        std::uint32_t routeTable = HostRouting::defaultTable;
        std::string linkNamePattern = "qiv%d";
        // Whether systemd-resolved may be asked; off forces the file takeover.
        bool useResolved = true;
        // The bus the login manager announces sleep and wake on; empty: the system bus.
        QString sleepBusAddress;
    };

    // The owner's root store, which the configuration service writes into,
    // and the folder of the owner's disconnect marker.
    static std::filesystem::path rootStoreDirectory(const std::filesystem::path& stateDir, uid_t owner);
    static std::filesystem::path markerDirectory(const std::filesystem::path& stateDir, uid_t owner);

    // `clock` dates the connection and checks markers, expiry and the
    // credential grace; `sleeper` paces a rejected probe's retries;
    // `scheduler` runs the health monitor. All must outlive the runner.
    HostTunnelRunner(Options options, const Clock& clock, Sleeper& sleeper, TunnelHealthScheduling& scheduler,
                     QObject* parent = nullptr);
    ~HostTunnelRunner() override;

    QCoro::Task<void> start(TunnelStartRequest request) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<std::optional<Bytes>> handleMessage(Bytes message) override;

    TunnelConnectionStatus status() const override { return status_; }
    std::optional<Date> connectedDate() const override { return connectedDate_; }
    std::optional<TunnelSystemError> lastDisconnectError() const override { return lastError_; }
    std::optional<TunnelStartRequest> currentStart() const override { return currentStart_; }

    // Never throws.
    void shutdown() override;

    // At program start, before any tunnel: undoes what a killed run left
    // (from its journal of `routeTable`). The list of what could not be undone.
    static std::vector<std::string> recoverHost(const std::filesystem::path& stateDir,
                                                std::uint32_t routeTable = HostRouting::defaultTable);

    // The name of the running tunnel's link (empty when down).
    std::string linkName() const;
    qint64 corePid() const;

private:
    struct Running;

    void useStoresOf(uid_t owner);
    void setStatus(TunnelConnectionStatus status);
    // Gives DNS back, stops the core, removes rules, routes and the link.
    void teardown(std::optional<TunnelSystemError> error);
    // One in-tunnel probe on a pool thread; nothing when a teardown ended the wait.
    QCoro::Task<std::optional<TunnelProbeOutcome>> probeOnce(Running& run);
    // Whether a rejected probe may still be the node not knowing a fresh credential.
    bool withinCredentialGrace(const SharedTunnelConfig& config) const;
    void switchDNS();
    void startHealthMonitor();
    // Through the verdict handler: the marker, the teardown with the
    // verdict's error, then the notice for the owner.
    void handleVerdict(TunnelHealthVerdict verdict);
    void coreExited(const QString& reason);
    TunnelMessageResponse answer(const TunnelMessage& message);

    Options options_;
    const Clock& clock_;
    Sleeper& sleeper_;
    TunnelHealthScheduling& scheduler_;
    HostJournalStore journalStore_;
    std::unique_ptr<RootTunnelConfigStore> rootStore_;
    std::unique_ptr<TunnelDisconnectMarkerStore> markerStore_;
    std::unique_ptr<TunnelStartConfigLoader> loader_;
    std::optional<uid_t> storesOwner_;
    std::unique_ptr<Running> running_;
    std::unique_ptr<LogindSleepSource> sleepSource_;
    std::uint64_t generation_ = 0;
    TunnelConnectionStatus status_ = TunnelConnectionStatus::Disconnected;
    std::optional<Date> connectedDate_;
    std::optional<TunnelSystemError> lastError_;
    std::optional<TunnelStartRequest> currentStart_;
    std::optional<std::string> engineVersion_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
