// Disconnect, removal of the configuration id, and what the controller reports
// about the tunnel.

#include "CoreKit/Log.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "VPNSystem/Controller/SystemTunnelController.h"
#include "VPNSystem/Manager/TunnelManagerError.h"
#include "VPNKit/Runtime/TunnelDisconnectReasonReader.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"

#include <chrono>

namespace qiv {
namespace {

std::string failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TunnelManagerError& error) {
        return error.description();
    } catch (const DomainError& error) {
        return error.userMessage();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "未知错误";
    }
}

// How long the status stream waits before it looks again for a VPN configuration that does not exist yet.
constexpr Nanoseconds configurationLookInterval = std::chrono::seconds(1);
// The tunnel program answers a status request at once; a tunnel that does not is not vouched for.
constexpr Nanoseconds statusTimeout = std::chrono::seconds(5);

}  // namespace

QCoro::Task<void> SystemTunnelController::disconnect() {
    {
        std::lock_guard guard(fields_->lock);
        ++fields_->generation;
        fields_->exitIPContext.reset();
    }
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await existingManager();
    } catch (...) {
        co_return;
    }
    if (!handle) co_return;
    // Whatever runs, whichever attempt started it.
    if (auto session = handle->session()) session->stop();
}

QCoro::Task<void> SystemTunnelController::disconnectAndRemoveConfiguration() {
    {
        std::lock_guard guard(fields_->lock);
        ++fields_->generation;
        fields_->exitIPContext.reset();
        fields_->delivered.reset();
    }
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await existingManager();
    } catch (...) {
        handle.reset();
    }
    if (handle) {
        if (auto session = handle->session()) session->stop();
    }

    OneShot<bool> withdrawn(true);
    auto waitForWithdrawal = withdrawn;
    (void)gate_.enqueue([this, withdrawn](CancelToken) { return removalStep(withdrawn); });
    // Only until the id is withdrawn: the store clear may go on in the gate.
    (void)co_await waitForWithdrawal.wait();
    qCInfo(Log::vpn()) << "已删除连接配置并断开（root 存储的清除在后台完成）";
}

QCoro::Task<void> SystemTunnelController::removalStep(OneShot<bool> withdrawn) {
    if (co_await removeMetaConfigId()) {
        collaborators_.pendingClear.set(true);
        withdrawn.resolve(true);
        co_await authorization_.clearRootStoreIfPending();
    } else {
        withdrawn.resolve(true);
        if (collaborators_.delivery) (void)co_await collaborators_.delivery->clear();
    }
}

QCoro::Task<bool> SystemTunnelController::removeMetaConfigId() {
    std::shared_ptr<TunnelManagerHandle> existing;
    try {
        existing = co_await collaborators_.managers.loadOwn();
    } catch (...) {
        qCCritical(Log::vpn()).noquote() << QStringLiteral("读取 VPN 配置失败，按有配置处理：%1")
                                                .arg(QString::fromStdString(failureText(std::current_exception())));
        co_return true;
    }
    if (!existing) co_return false;
    const auto configuration = TunnelProviderMeta::providerConfiguration(
        existing->providerConfiguration(), TunnelProviderMeta(2, std::nullopt, std::nullopt));
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await collaborators_.managers.save(std::nullopt, configuration);
    } catch (...) {
        qCCritical(Log::vpn()).noquote() << QStringLiteral("去掉 meta 的 configId 失败（root 存储仍经配置服务清除）：%1")
                                                .arg(QString::fromStdString(failureText(std::current_exception())));
        co_return true;
    }
    authorization_.setCachedManager(handle);
    co_return true;
}

QCoro::Task<std::optional<ActiveTunnelSummary>> SystemTunnelController::activeTunnelSummary() {
    std::optional<ExitIPContext> context;
    {
        std::lock_guard guard(fields_->lock);
        context = fields_->exitIPContext;
    }
    if (!context) co_return co_await reportedTunnelSummary();
    const double remaining = std::chrono::duration<double>(context->expiresAt - collaborators_.serverNow()).count();
    const auto current = generation();
    co_return ActiveTunnelSummary{context->nodeId,     remaining,           context->expiryReason, current,
                                  context->accountId,  context->exitIPHost, context->routeType,    context->ipv6,
                                  context->matchMode};
}

QCoro::Task<std::optional<ActiveTunnelSummary>> SystemTunnelController::reportedTunnelSummary() {
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await existingManager();
    } catch (...) {
        co_return std::nullopt;
    }
    auto session = handle ? handle->session() : nullptr;
    if (!session || session->status() != TunnelConnectionStatus::Connected) co_return std::nullopt;
    Bytes request;
    try {
        request = TunnelMessage{TunnelMessage::Kind::Status}.encoded();
    } catch (...) {
        co_return std::nullopt;
    }
    const auto reply = co_await session->sendMessage(std::move(request), statusTimeout);
    if (!reply) co_return std::nullopt;
    std::optional<TunnelRuntimeStatus> runtime;
    try {
        const auto response = TunnelMessageResponse::decode(std::span<const std::uint8_t>(*reply));
        if (const auto* status = std::get_if<TunnelMessageResponse::Status>(&response.value)) runtime = status->status;
    } catch (...) {
        runtime.reset();
    }
    // Only a running tunnel names its node; without the program's word nothing is known.
    if (!runtime || !runtime->nodeId) co_return std::nullopt;
    ActiveTunnelSummary summary;
    summary.nodeId = *runtime->nodeId;
    // Its expiry is on this machine's clock; not reported: nothing left to count on.
    summary.remainingSeconds =
        runtime->profileExpiresAt
            ? std::chrono::duration<double>(*runtime->profileExpiresAt - collaborators_.clock.now()).count()
            : 0;
    summary.generation = generation();
    summary.accountId = runtime->accountId;
    co_return summary;
}

QCoro::Task<std::optional<TunnelDisconnectReason>> SystemTunnelController::lastDisconnectReason() {
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await existingManager();
    } catch (...) {
        co_return std::nullopt;
    }
    auto session = handle ? handle->session() : nullptr;
    if (!session) co_return std::nullopt;
    const auto error = co_await session->lastDisconnectError();
    co_return TunnelDisconnectReasonReader::reason(error);
}

QCoro::Task<VPNStatus> SystemTunnelController::currentStatus() {
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await existingManager();
    } catch (...) {
        co_return VPNStatus::invalid();
    }
    auto session = handle ? handle->session() : nullptr;
    if (!session) co_return VPNStatus::invalid();
    co_return map(*session, collaborators_.clock.now());
}

namespace {

// The stream's producer. It touches the controller only while `alive` says it
// still exists, and ends when the consumer stops listening.
QCoro::Task<void> followStatus(LifetimeGuard::Watch alive, SystemTunnelController* controller, Clock& clock,
                               Sleeper& sleeper,
                               std::function<QCoro::Task<std::shared_ptr<TunnelManagerHandle>>()> load,
                               AsyncStream<VPNStatus> out, CancelToken token) {
    const auto stillThere = [&] { return alive && !token.isCancelled(); };
    if (!stillThere()) co_return;
    if (!out.yield(co_await controller->currentStatus())) co_return;
    while (stillThere()) {
        std::shared_ptr<TunnelManagerHandle> handle;
        try {
            handle = co_await load();
        } catch (...) {
            handle.reset();
        }
        if (!stillThere()) co_return;
        auto session = handle ? handle->session() : nullptr;
        if (!session) {
            // No configuration yet: the first save makes one; look again later.
            if (co_await sleeper.sleepQuietly(configurationLookInterval, token) == SleepOutcome::Cancelled) co_return;
            continue;
        }
        auto updates = session->statusUpdates();
        while (true) {
            std::optional<TunnelStatus> update;
            try {
                update = co_await updates.next(token);
            } catch (const CancelledError&) {
                updates.cancel();
                co_return;
            }
            if (!update) break;  // the configuration's stream ended: find the configuration again
            if (!stillThere()) {
                updates.cancel();
                co_return;
            }
            if (!out.yield(vpnStatusOf(*update, clock.now()))) {
                updates.cancel();
                co_return;
            }
        }
    }
}

}  // namespace

AsyncStream<VPNStatus> SystemTunnelController::statusStream() {
    AsyncStream<VPNStatus> stream;
    auto task = spawn([alive = lifetime_.watch(), this, stream](CancelToken token) -> QCoro::Task<void> {
        if (!alive) return []() -> QCoro::Task<void> { co_return; }();
        return followStatus(
            alive, this, collaborators_.clock, collaborators_.sleeper, [this] { return existingManager(); }, stream,
            std::move(token));
    });
    stream.onTermination([task] { task.cancel(); });
    return stream;
}

}  // namespace qiv
