// The connect of the system tunnel controller: payload, staging through the
// gate, the start, and the supervision of the start.

#include "CoreKit/Log.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "VPNSystem/Connect/TunnelStartSupervision.h"
#include "VPNSystem/Controller/SystemTunnelController.h"
#include "VPNSystem/HandOff/TunnelLaunchConfigFactory.h"

#include <chrono>

namespace qiv {
namespace {

constexpr int stopWaitPolls = 40;

}  // namespace

QCoro::Task<void> SystemTunnelController::connect(TunnelProfile profile, CancelToken token) {
    return connect(std::move(profile), defaultTimeLimit, std::move(token));
}

QCoro::Task<void> SystemTunnelController::connect(TunnelProfile profile, Nanoseconds timeLimit, CancelToken cancel) {
    // A profile that cannot become a payload fails before it supersedes anything.
    auto payload = TunnelLaunchConfigFactory::payload(profile, newConfigId(), collaborators_.serverNow(),
                                                      collaborators_.clock.now(), XrayConfigBuilder::LogLevel::Warning);

    const std::int64_t token = raiseGeneration();
    const auto startedAt = collaborators_.clock.uptime();

    const auto staged =
        co_await gate_.run<Staged>([this, payload, address = profile.outbound.address, token](
                                       CancelToken work) { return stage(payload, address, token, std::move(work)); },
                                   cancel);
    throwUnlessCurrent(token, cancel);

    auto session = staged.handle->session();
    if (!session) throw DomainError::vpnConfigurationFailed("VPN 配置未知错误");

    // A tunnel that is still up (an earlier attempt's, or one started before a restart) goes down first.
    const auto status = session->status();
    if (status != TunnelConnectionStatus::Disconnected && status != TunnelConnectionStatus::Invalid) {
        session->stop();
        for (int poll = 0; poll < stopWaitPolls; ++poll) {
            if (session->status() == TunnelConnectionStatus::Disconnected) break;
            co_await collaborators_.sleeper.sleep(collaborators_.pollInterval, cancel);
        }
    }
    throwUnlessCurrent(token, cancel);

    // Followed from before the start, so none of this start's changes is missed.
    auto updates = session->statusUpdates();
    std::uint64_t startSequence = 0;
    try {
        startSequence = co_await session->start(staged.options);
    } catch (const CancelledError&) {
        updates.cancel();
        throw;
    } catch (...) {
        updates.cancel();
        throw mapError(std::current_exception());
    }

    const bool viaService = staged.route.kind == TunnelConfigHandoff::Route::Kind::Service;
    qCInfo(Log::vpn()).noquote() << QStringLiteral("已请求启动隧道：%1，配置经 %2")
                                        .arg(QString::fromStdString(profile.node.nodeId),
                                             viaService ? QStringLiteral("配置服务") : QStringLiteral("options"));
    {
        std::lock_guard guard(fields_->lock);
        fields_->delivered = payload.config;
        fields_->exitIPContext =
            ExitIPContext{profile.node.nodeId,        profile.accountId, profile.exitIPHost,   profile.routing.routeType,
                          profile.tunnel.ipv6Enabled, profile.expiresAt, profile.expiryReason, profile.match.mode};
    }

    auto fields = fields_;
    co_await TunnelStartSupervision::run(
        TunnelStartSupervision::Attempt{
            .session = session,
            .profile = profile,
            .startSequence = startSequence,
            .startedAt = startedAt,
            .timeLimit = timeLimit,
            .isSuperseded =
                [fields, token] {
                    std::lock_guard guard(fields->lock);
                    return fields->generation != token;
                },
            .cancel = cancel,
            .updates = updates,
        },
        TunnelStartSupervision::Environment{collaborators_.clock, collaborators_.sleeper, collaborators_.serverNow,
                                            collaborators_.pollInterval});
}

QCoro::Task<SystemTunnelController::Staged> SystemTunnelController::stage(TunnelConfigPayload payload,
                                                                          std::string serverAddress, std::int64_t token,
                                                                          CancelToken cancel) {
    throwUnlessCurrent(token, cancel);
    co_await authorization_.replaceOutdatedExtensionIfNeeded(cancel);
    throwUnlessCurrent(token, cancel);

    auto prepared = co_await handoff_.prepare(payload);
    // The store now holds this configuration, so an earlier clear no longer matters.
    if (prepared.route.kind == TunnelConfigHandoff::Route::Kind::Service && collaborators_.pendingClear.isPending()) {
        collaborators_.pendingClear.set(false);
    }
    throwUnlessCurrent(token, cancel);

    const TunnelProviderMeta meta(2, payload.config.configId, prepared.payloadSHA256);
    std::shared_ptr<TunnelManagerHandle> existing;
    try {
        existing = co_await collaborators_.managers.loadOwn();
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        throw mapError(std::current_exception());
    }
    const auto configuration =
        TunnelProviderMeta::providerConfiguration(existing ? existing->providerConfiguration() : std::nullopt, meta);
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await collaborators_.managers.save(serverAddress, configuration);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        throw mapError(std::current_exception());
    }
    authorization_.setCachedManager(handle);
    co_return Staged{handle, std::move(prepared.options), std::move(prepared.route)};
}

}  // namespace qiv
