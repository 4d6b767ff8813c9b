#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "VPNSystem/Manager/TunnelManagementPort.h"
#include "VPNSystem/Manager/TunnelManagerError.h"
#include "QivTunnel/Client/TunnelClientError.h"
#include "QivTunnel/Client/TunnelServiceClient.h"

#include <QtCore/QMetaObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The management port over the tunnel program's management socket. Used from
// the main thread, where the client lives; status streams are fed there.
// Start sequences are the program's own: it ignores a stop that names any
// start but its current one, so a late stop never ends a newer tunnel.
class TunnelProgramManagementPort final : public TunnelManagementPort {
public:
    struct Settings {
        // How long the program may take to answer a provider message; the
        // session's own, usually shorter, limit decides first.
        Nanoseconds messageTimeout = std::chrono::seconds(30);
        // Between attempts to open a status stream while the program is unreachable.
        Nanoseconds streamRetryDelay = std::chrono::seconds(2);
    };

    // The client and the sleeper must outlive the port.
    TunnelProgramManagementPort(TunnelServiceClient& client, Sleeper& sleeper, Settings settings);
    TunnelProgramManagementPort(TunnelServiceClient& client, Sleeper& sleeper)
        : TunnelProgramManagementPort(client, sleeper, Settings{}) {}
    ~TunnelProgramManagementPort() override;
    TunnelProgramManagementPort(const TunnelProgramManagementPort&) = delete;
    TunnelProgramManagementPort& operator=(const TunnelProgramManagementPort&) = delete;

    QCoro::Task<std::vector<LoadedTunnelConfiguration>> loadAll() override;
    QCoro::Task<LoadedTunnelConfiguration> save(TunnelVPNConfiguration configuration) override;
    // Removing a configuration that is already gone succeeds: it is gone.
    QCoro::Task<void> remove(std::string id) override;
    QCoro::Task<std::uint64_t> start(std::string id, TunnelStartOptions options) override;
    QCoro::Task<void> stop(std::string id, std::optional<std::uint64_t> startSequence) override;
    QCoro::Task<std::optional<Bytes>> sendMessage(std::string id, Bytes message) override;
    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError(std::string id) override;
    // Opens with the status read once the subscription stands (events before
    // that read are older than it and dropped); after a break in the program's
    // stream an active tunnel is given as disconnected (it went with the
    // program), and once the stream is back the status is read again and
    // given when it changed. Repeats of the same status are left out.
    AsyncStream<TunnelStatus> statusStream(std::string id) override;

    // The one translation of the client's failures into the management's codes.
    static TunnelManagerError mapClientError(const TunnelClientError& error);
    // Codes outside the VPN table: the program could not be reached, refused
    // this process or did not answer in time; the description is for the user.
    static constexpr int unreachableCode = 0;

private:
    struct Watch;

    QCoro::Task<void> follow(std::shared_ptr<Watch> watch);
    QCoro::Task<void> reread(std::shared_ptr<Watch> watch);
    void forget(const Watch* watch);

    TunnelServiceClient& client_;
    Sleeper& sleeper_;
    Settings settings_;
    // Held until their stream ends (the consumer cancels) or the port goes.
    std::vector<std::shared_ptr<Watch>> watches_;
    QMetaObject::Connection interrupted_;
    QMetaObject::Connection restored_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
