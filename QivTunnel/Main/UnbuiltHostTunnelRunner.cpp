// Used only while the host side defines no runner of its own: every start
// ends at once with an error that says so, and nothing on the host changes.
#include "QivTunnel/Service/TunnelRunnerFactory.h"

namespace qiv {
namespace {

class UnbuiltHostTunnelRunner final : public TunnelRunner {
public:
    QCoro::Task<void> start(TunnelStartRequest request) override {
        current_ = request;
        error_ = TunnelSystemError{"com.veltrasso.PacketTunnel", 1, "此版本的隧道程序不含主机隧道，无法连接", nullptr};
        Q_EMIT statusChanged();
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<std::optional<Bytes>> handleMessage(Bytes) override { co_return std::nullopt; }
    TunnelConnectionStatus status() const override { return TunnelConnectionStatus::Disconnected; }
    std::optional<Date> connectedDate() const override { return std::nullopt; }
    std::optional<TunnelSystemError> lastDisconnectError() const override { return error_; }
    std::optional<TunnelStartRequest> currentStart() const override { return current_; }

private:
    std::optional<TunnelStartRequest> current_;
    std::optional<TunnelSystemError> error_;
};

}  // namespace

std::unique_ptr<TunnelRunner> makeHostTunnelRunner(const TunnelProgramOptions&) {
    return std::make_unique<UnbuiltHostTunnelRunner>();
}

}  // namespace qiv
