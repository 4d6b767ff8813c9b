#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNSystem/Manager/TunnelManagementPort.h"

#include <functional>
#include <memory>
#include <mutex>

namespace qiv {

// The connection of one saved configuration, over the tunnel program's
// management socket. It follows the configuration's status stream for as long
// as it lives, so status() is current without asking. The port and the
// sleeper must outlive it and the calls it started.
class TunnelProgramSession final : public TunnelSessionControlling {
public:
    using SequenceSource = std::function<std::uint64_t()>;

    TunnelProgramSession(TunnelManagementPort& port, Sleeper& sleeper, std::string id, TunnelStatus initial,
                         SequenceSource nextSequence);
    ~TunnelProgramSession() override;
    TunnelProgramSession(const TunnelProgramSession&) = delete;
    TunnelProgramSession& operator=(const TunnelProgramSession&) = delete;

    // A random start sequence, so sequences do not repeat across launches.
    static std::uint64_t randomSequence();

    const std::string& id() const { return id_; }
    TunnelConnectionStatus status() const override;
    std::optional<Date> connectedDate() const override;
    QCoro::Task<std::uint64_t> start(TunnelStartOptions options) override;
    void stop(std::optional<std::uint64_t> startSequence = std::nullopt) override;
    QCoro::Task<std::optional<Bytes>> sendMessage(Bytes message, Nanoseconds timeout) override;
    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError() override;
    AsyncStream<TunnelStatus> statusUpdates() override;

private:
    struct State {
        std::mutex lock;
        TunnelStatus status;
    };

    TunnelManagementPort& port_;
    Sleeper& sleeper_;
    std::string id_;
    SequenceSource nextSequence_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    AsyncStream<TunnelStatusEvent> watch_;
};

}  // namespace qiv
