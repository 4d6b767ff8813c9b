#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNSystem/HandOff/TunnelConfigConnection.h"
#include "VPNSystem/HandOff/TunnelConfigDelivering.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace qiv {

// The application's client of the tunnel program's configuration service.
// Each store or clear tries the privileged connection first and the plain one
// second; every call opens with the handshake, is bounded by `timeout` on one
// connection (handshake included), takes the first of reply, failure and time
// limit, and closes its connection when the outcome is known. Calls do not
// wait for each other. The sleeper must outlive the client and its calls.
class TunnelConfigServiceClient final : public TunnelConfigDelivering {
public:
    static constexpr Nanoseconds defaultTimeout = std::chrono::seconds(5);
    static constexpr std::array<TunnelConfigConnectionScope, 2> scopeOrder{TunnelConfigConnectionScope::Privileged,
                                                                           TunnelConfigConnectionScope::Plain};
    // A development build has no identity of the packaged tunnel program to
    // require: an unsigned App, as the controller's start-up line calls it.
    static constexpr const char* unsignedText = "App 未签名，不建立配置服务连接";

    // `serverRequirement` absent: a development build, which never connects.
    // `timeout` positive; any other falls back to the default.
    TunnelConfigServiceClient(TunnelConfigConnector connect, std::optional<TunnelPeerRequirement> serverRequirement,
                              Sleeper& sleeper, Nanoseconds timeout = defaultTimeout);

    QCoro::Task<TunnelConfigDeliveryResult> store(Bytes payload) override;
    QCoro::Task<bool> clear() override;

    // "配置服务调用超时（5 秒）", with the time limit in whole seconds.
    std::string timeoutText() const;

    // How one call on one connection ended: a reply, or why there was none.
    template <class Reply>
    struct Outcome {
        std::optional<Reply> reply;
        std::string failure;
    };

private:
    template <class Reply>
    QCoro::Task<Outcome<Reply>> call(TunnelConfigConnectionScope scope,
                                     std::function<QCoro::Task<Reply>(TunnelConfigConnection&)> operation);

    TunnelConfigConnector connect_;
    std::optional<TunnelPeerRequirement> serverRequirement_;
    Sleeper& sleeper_;
    Nanoseconds timeout_;
};

}  // namespace qiv
