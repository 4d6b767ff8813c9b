#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace qiv {

// The difference between the backend's clock and ours, learnt from every
// reply, so that request timestamps and token expiry follow server time.
// Each sample replaces the previous one entirely. One object per process;
// safe to use from any thread.
class ServerTimeOffset {
public:
    explicit ServerTimeOffset(const Clock& clock);
    ServerTimeOffset(const ServerTimeOffset&) = delete;
    ServerTimeOffset& operator=(const ServerTimeOffset&) = delete;

    // Records one server time (Unix milliseconds). A time outside 1970-01-01 to
    // 9999-12-31T23:59:59.999Z is no clock reading but a broken or hostile header:
    // it is ignored and the previous sample, if any, stays.
    void update(std::int64_t serverTimeMs);
    static bool isPlausibleServerTime(std::int64_t serverTimeMs);

    // Milliseconds to add to the local clock to get server time; 0 until the
    // first update.
    std::int64_t offsetMilliseconds() const;
    bool hasSample() const;

    // Server-corrected current time; saturates rather than overflowing when the
    // local clock itself is absurd.
    std::int64_t correctedNowMs() const;
    Date correctedNow() const;

    // An instant as Unix milliseconds, rounded half away from zero.
    static std::int64_t milliseconds(Date date);

    // The "X-Server-Time" reply header: spaces and tabs trimmed from both
    // ends, then a base-10 signed 64-bit integer (an optional sign and digits,
    // nothing else). Missing, empty, non-numeric or out-of-range text gives
    // none, which must leave the offset untouched.
    static std::optional<std::int64_t> parseServerTime(std::string_view headerValue);

private:
    const Clock& clock_;
    mutable std::mutex lock_;
    std::int64_t offsetMs_ = 0;
    bool sampled_ = false;
};

}  // namespace qiv
