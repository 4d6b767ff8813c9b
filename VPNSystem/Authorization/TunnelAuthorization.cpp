#include "VPNSystem/Authorization/TunnelAuthorization.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "VPNSystem/Install/TunnelProgramEvaluation.h"
#include "VPNSystem/Manager/TunnelManagerError.h"

#include <vector>

namespace qiv {

using Kind = TunnelProgramApproval::Kind;

template <class Change>
TunnelAuthorizationStatus TunnelAuthorization::State::publish(Change change) {
    TunnelAuthorizationStatus snapshot;
    std::vector<AsyncStream<TunnelAuthorizationStatus>> receivers;
    {
        std::lock_guard guard(lock);
        change(*this);
        snapshot = authorization;
        for (const auto& [id, stream] : subscribers) receivers.push_back(stream);
    }
    for (const auto& stream : receivers) stream.yield(snapshot);
    return snapshot;
}

TunnelAuthorization::TunnelAuthorization(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

TunnelAuthorizationStatus TunnelAuthorization::current() const {
    std::lock_guard guard(state_->lock);
    return state_->authorization;
}

bool TunnelAuthorization::needsReplacement() const {
    std::lock_guard guard(state_->lock);
    return state_->needsReplacement;
}

std::shared_ptr<TunnelManagerHandle> TunnelAuthorization::cachedManager() const {
    std::lock_guard guard(state_->lock);
    return state_->cachedManager;
}

void TunnelAuthorization::setCachedManager(std::shared_ptr<TunnelManagerHandle> handle) {
    std::lock_guard guard(state_->lock);
    state_->cachedManager = std::move(handle);
}

QCoro::Task<TunnelAuthorizationStatus> TunnelAuthorization::authorizationStatus() {
    bool installed = false;
    try {
        installed = (co_await collaborators_.managers.loadOwn()) != nullptr;
    } catch (...) {
        // Unreadable VPN preferences count as no configuration; nothing to report.
        installed = false;
    }
    co_await refreshTunnelProgramState();
    co_return state_->publish([installed](State& s) { s.authorization.vpnConfigurationInstalled = installed; });
}

QCoro::Task<void> TunnelAuthorization::refreshTunnelProgramState() {
    {
        std::lock_guard guard(state_->lock);
        if (state_->activationInFlight) co_return;  // the activation reports the states itself
    }
    const auto records = co_await collaborators_.programControl.queryRecords();
    if (!records) co_return;
    const auto result = TunnelProgramEvaluation::evaluate(*records, collaborators_.embeddedVersion);
    bool changed = false;
    TunnelAuthorizationStatus snapshot;
    std::vector<AsyncStream<TunnelAuthorizationStatus>> receivers;
    {
        std::lock_guard guard(state_->lock);
        if (!state_->activationInFlight) {
            state_->needsReplacement = result.needsReplacement;
            state_->authorization.tunnelProgram =
                TunnelProgramEvaluation::merge(state_->authorization.tunnelProgram, result.approval);
            snapshot = state_->authorization;
            for (const auto& [id, stream] : state_->subscribers) receivers.push_back(stream);
            changed = true;
        }
    }
    if (changed) {
        for (const auto& stream : receivers) stream.yield(snapshot);
    }
}

AsyncStream<TunnelAuthorizationStatus> TunnelAuthorization::authorizationUpdates() {
    AsyncStream<TunnelAuthorizationStatus> stream;
    std::uint64_t id = 0;
    TunnelAuthorizationStatus snapshot;
    {
        std::lock_guard guard(state_->lock);
        id = state_->nextSubscriber++;
        state_->subscribers.emplace(id, stream);
        snapshot = state_->authorization;
    }
    stream.yield(snapshot);
    std::weak_ptr<State> weak = state_;
    stream.onTermination([weak, id] {
        if (auto state = weak.lock()) {
            std::lock_guard guard(state->lock);
            state->subscribers.erase(id);
        }
    });
    (void)spawn([this, weak]() -> QCoro::Task<void> {
        if (weak.expired()) co_return;
        (void)co_await authorizationStatus();
    });
    if (collaborators_.pendingClear.isPending()) {
        (void)collaborators_.gate.enqueue([this](CancelToken) { return clearRootStoreIfPending(); });
    }
    return stream;
}

QCoro::Task<bool> TunnelAuthorization::hasPermission() {
    co_return (co_await authorizationStatus()).isComplete();
}

QCoro::Task<TunnelProgramApproval> TunnelAuthorization::activateTunnelProgram(CancelToken token) {
    state_->publish([](State& s) {
        s.activationInFlight = true;
        s.authorization.tunnelProgram = TunnelProgramApproval::awaitingApproval();
    });
    std::weak_ptr<State> weak = state_;
    const auto approval = co_await collaborators_.programControl.activate(
        [weak](TunnelProgramApproval reported) {
            if (auto state = weak.lock()) {
                state->publish([&reported](State& s) { s.authorization.tunnelProgram = reported; });
            }
        },
        token);
    state_->publish([&approval](State& s) {
        // A flag, not a count: the first activation to end lets refreshes through again.
        s.activationInFlight = false;
        if (approval.kind() == Kind::Approved) s.needsReplacement = false;
        s.authorization.tunnelProgram = approval;
    });
    co_return approval;
}

QCoro::Task<void> TunnelAuthorization::requestPermission(CancelToken token) {
    if (current().tunnelProgram.kind() != Kind::Approved) {
        const auto approval = co_await activateTunnelProgram(token);
        token.throwIfCancelled();
        if (auto error = TunnelProgramEvaluation::activationError(approval, false)) throw *error;
    }
    std::shared_ptr<TunnelManagerHandle> existing;
    try {
        existing = co_await collaborators_.managers.loadOwn();
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
    // The stored record is carried over, or one of the current format without an id is written.
    const auto configuration = TunnelProviderMeta::providerConfiguration(
        existing ? existing->providerConfiguration() : std::nullopt, std::nullopt);
    std::shared_ptr<TunnelManagerHandle> handle;
    try {
        handle = co_await collaborators_.managers.save(std::nullopt, configuration);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
    setCachedManager(handle);
    state_->publish([](State& s) { s.authorization.vpnConfigurationInstalled = true; });
}

QCoro::Task<void> TunnelAuthorization::replaceOutdatedExtensionIfNeeded(CancelToken token) {
    if (!needsReplacement()) co_return;
    qCInfo(Log::vpn()) << "系统中的隧道程序与 App 版本不同，先替换再连接";
    const auto approval = co_await activateTunnelProgram(token);
    token.throwIfCancelled();
    if (auto error = TunnelProgramEvaluation::activationError(approval, true)) throw *error;
}

QCoro::Task<void> TunnelAuthorization::clearRootStoreIfPending() {
    if (!collaborators_.pendingClear.isPending()) co_return;
    if (!collaborators_.delivery) {
        qCInfo(Log::vpn()) << "没有配置服务通道，root 存储由扩展在下一次启动时按 meta 清除";
        co_return;
    }
    if (co_await collaborators_.delivery->clear()) {
        collaborators_.pendingClear.set(false);
        qCInfo(Log::vpn()) << "已清除隧道程序中的连接配置";
    } else {
        qCInfo(Log::vpn())
            << "清除隧道程序中的连接配置未确认：下次启动 App 时再试（扩展在下一次启动时也会按 meta 清除）";
    }
}

}  // namespace qiv
