#include "DomainKit/VPN/TunnelRenewalScheduler.h"

#include "CoreKit/Log.h"
#include "DomainKit/DomainError.h"

#include <algorithm>

namespace qiv {

TunnelRenewalScheduler::Decision TunnelRenewalScheduler::decide(const VPNStatus& status,
                                                                const std::optional<ActiveTunnelSummary>& summary,
                                                                std::optional<std::int64_t> settled) {
    const Nanoseconds check = checkInterval;
    if (!status.isConnected() || !summary) return {false, check};
    if (summary->remainingSeconds < renewWithinSeconds) {
        if (settled == summary->generation) return {false, check};
        return {true, Nanoseconds::zero()};
    }
    // Wake when the threshold is crossed, or sooner to see a newer connect.
    return {false, std::min(check, durationFromSeconds(summary->remainingSeconds - renewWithinSeconds))};
}

TunnelRenewalScheduler::~TunnelRenewalScheduler() {
    lifetime_.end();
    loop_.cancel();
}

void TunnelRenewalScheduler::start() {
    if (started_) return;
    started_ = true;
    loop_ = spawn([this](CancelToken token) { return run(std::move(token)); });
}

QCoro::Task<void> TunnelRenewalScheduler::stop() {
    loop_.cancel();
    co_await loop_.join();
}

QCoro::Task<void> TunnelRenewalScheduler::run(CancelToken token) {
    using Outcome = RenewTunnelProfileUseCase::Outcome;
    const auto alive = lifetime_.watch();
    std::optional<std::int64_t> settled;
    while (!token.isCancelled()) {
        const VPNStatus status = co_await controller_.currentStatus();
        if (!alive) co_return;
        const std::optional<ActiveTunnelSummary> summary = co_await controller_.activeTunnelSummary();
        if (!alive || token.isCancelled()) co_return;
        const Decision decision = decide(status, summary, settled);
        Nanoseconds wait = decision.wait;
        if (decision.renew) {
            wait = checkInterval;
            try {
                const Outcome outcome = co_await renew_(token);
                if (!alive) co_return;
                if (outcome == Outcome::OtherAccount || outcome == Outcome::NodeChanged ||
                    outcome == Outcome::NotApplied) {
                    settled = summary->generation;
                }
            } catch (const CancelledError&) {
                co_return;
            } catch (...) {
                if (!alive) co_return;
                const DomainError error = DomainError::wrap(std::current_exception());
                qCInfo(Log::vpn()).noquote()
                    << QStringLiteral("续取连接配置失败：%1").arg(QString::fromStdString(error.code()));
                wait = retryInterval;
            }
        }
        if (co_await sleeper_.sleepQuietly(wait, token) == SleepOutcome::Cancelled || !alive) co_return;
    }
}

}  // namespace qiv
