#include "CoreKit/ServerTimeOffset.h"

#include "CoreKit/JSONCoding.h"

#include <charconv>
#include <limits>

namespace qiv {
namespace {

using Limits = std::numeric_limits<std::int64_t>;

// Server times are bounded, but the local clock is whatever the system (or a
// test) says, so the arithmetic saturates instead of overflowing.
std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) return b < 0 ? Limits::max() : Limits::min();
    return result;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) return b > 0 ? Limits::max() : Limits::min();
    return result;
}

}  // namespace

ServerTimeOffset::ServerTimeOffset(const Clock& clock) : clock_(clock) {}

bool ServerTimeOffset::isPlausibleServerTime(std::int64_t serverTimeMs) {
    return serverTimeMs >= 0 && serverTimeMs <= JSONCoding::latestWritableMilliseconds;
}

void ServerTimeOffset::update(std::int64_t serverTimeMs) {
    // Kept out, every later request would carry a timestamp no date can express,
    // and arithmetic on the corrected time would run at the ends of int64.
    if (!isPlausibleServerTime(serverTimeMs)) return;
    // The clock is read outside the lock; the lock covers only the swap.
    const std::int64_t local = milliseconds(clock_.now());
    const std::int64_t offset = saturatingSubtract(serverTimeMs, local);
    std::lock_guard guard(lock_);
    offsetMs_ = offset;
    sampled_ = true;
}

std::int64_t ServerTimeOffset::offsetMilliseconds() const {
    std::lock_guard guard(lock_);
    return offsetMs_;
}

bool ServerTimeOffset::hasSample() const {
    std::lock_guard guard(lock_);
    return sampled_;
}

std::int64_t ServerTimeOffset::correctedNowMs() const {
    const std::int64_t local = milliseconds(clock_.now());
    return saturatingAdd(local, offsetMilliseconds());
}

Date ServerTimeOffset::correctedNow() const {
    return dateFromUnixMilliseconds(correctedNowMs());
}

std::int64_t ServerTimeOffset::milliseconds(Date date) {
    return unixMilliseconds(date);
}

std::optional<std::int64_t> ServerTimeOffset::parseServerTime(std::string_view headerValue) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!headerValue.empty() && blank(headerValue.front())) headerValue.remove_prefix(1);
    while (!headerValue.empty() && blank(headerValue.back())) headerValue.remove_suffix(1);
    if (!headerValue.empty() && headerValue.front() == '+') {
        headerValue.remove_prefix(1);
        // "+-5" and a lone "+" are not numbers.
        if (headerValue.empty() || headerValue.front() == '-') return std::nullopt;
    }
    if (headerValue.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = headerValue.data() + headerValue.size();
    const auto [ptr, error] = std::from_chars(headerValue.data(), end, value, 10);
    if (error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace qiv
