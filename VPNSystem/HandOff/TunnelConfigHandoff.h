#pragma once

#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNSystem/HandOff/TunnelConfigDelivering.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace qiv {

// Hands a connect's payload to the tunnel program: into its store through the
// configuration service (the start options then carry only the id), or whole
// in the start options when the service cannot be used. A refusal by the
// tunnel program is final.
class TunnelConfigHandoff {
public:
    static constexpr const char* noServiceText = "配置服务下发不可用";
    static constexpr const char* refusedText = "隧道程序拒绝了连接配置，请更新到最新版本后重试";

    // How the payload travels.
    struct Route {
        enum class Kind { StartOptions, Service };
        Kind kind = Kind::StartOptions;
        std::string reason;  // why the start options carry it; empty for Service

        static Route startOptions(std::string reason) { return {Kind::StartOptions, std::move(reason)}; }
        static Route service() { return {Kind::Service, {}}; }
        bool operator==(const Route&) const = default;
    };

    struct Prepared {
        TunnelStartOptions options;
        Route route;
        std::string payloadSHA256;  // of exactly the bytes stored or put in the options
    };

    // No delivery: the start options always carry the payload. A shared delivery
    // must outlive every prepare.
    explicit TunnelConfigHandoff(std::shared_ptr<TunnelConfigDelivering> delivery);

    const std::shared_ptr<TunnelConfigDelivering>& delivery() const { return delivery_; }

    // Throws DomainError (vpnConfigurationFailed) when the payload cannot be
    // encoded or the tunnel program refused it.
    QCoro::Task<Prepared> prepare(TunnelConfigPayload payload) const;

private:
    std::shared_ptr<TunnelConfigDelivering> delivery_;
};

}  // namespace qiv
