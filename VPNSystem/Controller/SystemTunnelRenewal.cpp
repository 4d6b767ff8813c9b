// Renewal of the running tunnel's profile without a reconnect: the renewed
// payload goes into the tunnel program's store under the running id, then the
// program is asked to read it again.

#include "CoreKit/Log.h"
#include "VPNSystem/Controller/SystemTunnelController.h"
#include "VPNSystem/HandOff/TunnelLaunchConfigFactory.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/Runtime/TunnelRenewalGuard.h"

#include <chrono>

namespace qiv {
namespace {

constexpr Nanoseconds reloadTimeout = std::chrono::seconds(10);

}  // namespace

QCoro::Task<bool> SystemTunnelController::updateActiveProfile(TunnelProfile profile, std::int64_t generation) {
    return gate_.run<bool>(
        [this, profile = std::move(profile), generation](CancelToken) { return renew(profile, generation); });
}

QCoro::Task<bool> SystemTunnelController::renew(TunnelProfile profile, std::int64_t expectedGeneration) {
    std::optional<SharedTunnelConfig> existing;
    {
        std::lock_guard guard(fields_->lock);
        existing = fields_->delivered;
    }
    const auto configId = existing ? SharedTunnelConfig::renewalConfigId(*existing) : newConfigId();
    const auto payload =
        TunnelLaunchConfigFactory::payload(profile, configId, collaborators_.serverNow(), collaborators_.clock.now(),
                                           XrayConfigBuilder::LogLevel::Warning);

    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await existingManager();
    } catch (...) {
        co_return false;
    }
    auto session = handle ? handle->session() : nullptr;
    if (!session) co_return false;

    const auto current = generation();
    const bool isConnected = session->status() == TunnelConnectionStatus::Connected;
    if (const auto rejection =
            TunnelRenewalGuard::check(expectedGeneration, current, isConnected, existing, profile.accountId)) {
        qCInfo(Log::vpn()).noquote()
            << QStringLiteral("放弃写回续取的连接配置：%1").arg(QString::fromUtf8(TunnelRenewalGuard::name(*rejection)));
        co_return false;
    }

    const auto bytes = payload.encoded();
    const auto& delivery = collaborators_.delivery;
    if (!delivery) {
        qCInfo(Log::vpn()) << "放弃写回续取的连接配置：配置服务不可用";
        co_return false;
    }
    const auto stored = co_await delivery->store(bytes);
    if (stored.kind() != TunnelConfigDeliveryResult::Kind::Stored) {
        qCInfo(Log::vpn()) << "放弃写回续取的连接配置：配置服务不可用";
        co_return false;
    }

    {
        std::lock_guard guard(fields_->lock);
        // A disconnect, removal or connect came in meanwhile: the records stay theirs.
        if (fields_->generation != expectedGeneration) co_return false;
        fields_->delivered = payload.config;
        if (fields_->exitIPContext) {
            fields_->exitIPContext->exitIPHost = profile.exitIPHost;
            fields_->exitIPContext->expiresAt = profile.expiresAt;
            fields_->exitIPContext->expiryReason = profile.expiryReason;
        }
    }

    Bytes request;
    try {
        request = TunnelMessage{TunnelMessage::Kind::ReloadConfiguration}.encoded();
    } catch (...) {
        co_return true;
    }
    const auto reply = co_await session->sendMessage(std::move(request), reloadTimeout);
    std::optional<TunnelMessageResponse> response;
    if (reply) {
        try {
            response = TunnelMessageResponse::decode(std::span<const std::uint8_t>(*reply));
        } catch (...) {
            response.reset();
        }
    }
    if (response && std::holds_alternative<TunnelMessageResponse::Reloaded>(response->value)) co_return true;
    std::string described = "无应答";
    if (response) {
        const auto encoded = response->encoded();
        described.assign(encoded.begin(), encoded.end());
    }
    qCInfo(Log::vpn()).noquote() << QStringLiteral("扩展未确认重新读取配置：%1").arg(QString::fromStdString(described));
    co_return true;
}

}  // namespace qiv
