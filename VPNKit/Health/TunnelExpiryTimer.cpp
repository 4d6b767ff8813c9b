#include "VPNKit/Health/TunnelExpiryTimer.h"

namespace qiv {

TunnelExpiryTimer::TunnelExpiryTimer(const Clock& clock, Handler onExpire)
    : clock_(clock), handler_(std::move(onExpire)) {}

TunnelExpiryTimer TunnelExpiryTimer::withMessageHandler(const Clock& clock,
                                                        std::function<void(const std::string&)> handler) {
    return TunnelExpiryTimer(clock, [handler = std::move(handler)](TunnelExpiryReason reason) {
        handler(TunnelExpiryPolicy::disconnectMessage(reason));
    });
}

TunnelExpiryPolicy::Decision TunnelExpiryTimer::schedule(TunnelExpiryReason reason,
                                                         std::chrono::milliseconds remaining) {
    const auto decision = TunnelExpiryPolicy::decision(reason, remaining);
    std::lock_guard guard(lock_);
    ++generation_;
    switch (decision) {
        case TunnelExpiryPolicy::Decision::None:
            deadline_.reset();
            reason_.reset();
            break;
    }
    return decision;
}

void TunnelExpiryTimer::cancel() {
    std::lock_guard guard(lock_);
    ++generation_;
    deadline_.reset();
    reason_.reset();
}

bool TunnelExpiryTimer::isArmed() const {
    std::lock_guard guard(lock_);
    return deadline_.has_value();
}

std::uint64_t TunnelExpiryTimer::generation() const {
    std::lock_guard guard(lock_);
    return generation_;
}

void TunnelExpiryTimer::checkDeadline() {
    std::uint64_t token = 0;
    {
        std::lock_guard guard(lock_);
        if (!deadline_ || clock_.uptime() < *deadline_) return;
        token = generation_;
    }
    fire(token);
}

void TunnelExpiryTimer::fire(std::uint64_t token) {
    TunnelExpiryReason reason{};
    {
        std::lock_guard guard(lock_);
        if (token != generation_ || !reason_) return;
        ++generation_;
        reason = *reason_;
        deadline_.reset();
        reason_.reset();
    }
    handler_(reason);
}

}  // namespace qiv
