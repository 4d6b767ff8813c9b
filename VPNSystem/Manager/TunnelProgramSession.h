#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "VPNSystem/Manager/TunnelManagementPort.h"

#include <memory>
#include <mutex>

namespace qiv {

// The connection of one saved configuration, over the tunnel program's
// management socket. It follows the configuration's status stream for as long
// as it lives, so status() is current without asking. Its starts carry the
// program's own sequence, so a stop names exactly the start it belongs to.
// The port and the sleeper must outlive it and the calls it started.
class TunnelProgramSession final : public TunnelSessionControlling {
public:
    TunnelProgramSession(TunnelManagementPort& port, Sleeper& sleeper, std::string id, TunnelStatus initial);
    ~TunnelProgramSession() override;
    TunnelProgramSession(const TunnelProgramSession&) = delete;
    TunnelProgramSession& operator=(const TunnelProgramSession&) = delete;

    const std::string& id() const { return id_; }
    TunnelConnectionStatus status() const override;
    std::optional<Date> connectedDate() const override;
    QCoro::Task<std::uint64_t> start(TunnelStartOptions options) override;
    void stop(std::optional<std::uint64_t> startSequence = std::nullopt) override;
    QCoro::Task<std::optional<Bytes>> sendMessage(Bytes message, Nanoseconds timeout) override;
    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError() override;
    AsyncStream<TunnelStatus> statusUpdates() override;

private:
    QCoro::Task<void> follow(AsyncStream<TunnelStatus> source);

    TunnelManagementPort& port_;
    Sleeper& sleeper_;
    std::string id_;
    mutable std::mutex lock_;  // status_
    TunnelStatus status_;
    AsyncStream<TunnelStatus> watch_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
