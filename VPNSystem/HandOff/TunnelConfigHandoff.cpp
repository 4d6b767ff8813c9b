#include "VPNSystem/HandOff/TunnelConfigHandoff.h"

#include "CoreKit/Digest.h"
#include "CoreKit/Log.h"
#include "DomainKit/DomainError.h"

namespace qiv {

TunnelConfigHandoff::TunnelConfigHandoff(std::shared_ptr<TunnelConfigDelivering> delivery)
    : delivery_(std::move(delivery)) {}

QCoro::Task<TunnelConfigHandoff::Prepared> TunnelConfigHandoff::prepare(TunnelConfigPayload payload) const {
    Bytes bytes;
    try {
        bytes = payload.encoded();
    } catch (const TunnelConfigPayloadError& error) {
        throw DomainError::vpnConfigurationFailed(error.description());
    }
    std::string sha = Digest::sha256Hex(bytes);
    if (!delivery_) {
        qCCritical(Log::vpn()) << "配置服务下发不可用（没有配置服务名或 App 未签名），改经 options 传连接配置";
        co_return Prepared{TunnelConfigTransport::startOptionsCarrying(std::move(bytes)),
                           Route::startOptions(noServiceText), std::move(sha)};
    }
    const auto result = co_await delivery_->store(bytes);
    switch (result.kind()) {
        case TunnelConfigDeliveryResult::Kind::Stored:
            qCInfo(Log::vpn()).noquote() << QStringLiteral("连接配置已经配置服务写入隧道程序：configId %1")
                                                .arg(QString::fromStdString(payload.config.configId));
            co_return Prepared{TunnelConfigTransport::startOptions(payload.config.configId), Route::service(),
                               std::move(sha)};
        case TunnelConfigDeliveryResult::Kind::Unavailable:
            qCCritical(Log::vpn()).noquote() << QStringLiteral("配置服务下发失败，改经 options 传连接配置：%1")
                                                    .arg(QString::fromStdString(result.text()));
            co_return Prepared{TunnelConfigTransport::startOptionsCarrying(std::move(bytes)),
                               Route::startOptions(result.text()), std::move(sha)};
        case TunnelConfigDeliveryResult::Kind::Refused: break;
    }
    qCCritical(Log::vpn()).noquote()
        << QStringLiteral("隧道程序拒绝了连接配置：%1").arg(QString::fromStdString(result.text()));
    throw DomainError::vpnConfigurationFailed(refusedText);
}

}  // namespace qiv
