#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNKit/Health/TunnelExpiryPolicy.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// The one-shot timer that acts on the expiry policy's decision. The deadline is
// on the clock's monotonic time, which keeps counting through sleep; after a
// wake the owner calls checkDeadline() in case the wait did not run on time.
// No reason arms it today: scheduling a profile expiry disarms it.
class TunnelExpiryTimer {
public:
    using Handler = std::function<void(TunnelExpiryReason)>;

    TunnelExpiryTimer(const Clock& clock, Handler onExpire);
    // The handler receives the policy's disconnect text for the reason.
    static TunnelExpiryTimer withMessageHandler(const Clock& clock, std::function<void(const std::string&)> handler);

    TunnelExpiryPolicy::Decision schedule(TunnelExpiryReason reason, std::chrono::milliseconds remaining);
    void cancel();
    bool isArmed() const;
    // Fires at once when an armed deadline has passed.
    void checkDeadline();

    std::uint64_t generation() const;

private:
    void fire(std::uint64_t token);

    const Clock& clock_;
    Handler handler_;
    mutable std::mutex lock_;
    std::uint64_t generation_ = 0;
    std::optional<Nanoseconds> deadline_;
    std::optional<TunnelExpiryReason> reason_;
};

}  // namespace qiv
