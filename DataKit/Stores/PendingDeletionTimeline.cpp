#include "DataKit/Stores/PendingDeletionTimeline.h"

#include <cstdint>
#include <limits>

namespace qiv {
namespace {

// sentAt - base in milliseconds (a Date's unit), saturated instead of overflowing.
std::int64_t elapsedMilliseconds(Date base, Date sentAt) {
    const std::int64_t from = unixMilliseconds(base);
    const std::int64_t to = unixMilliseconds(sentAt);
    std::int64_t elapsed = 0;
    if (__builtin_sub_overflow(to, from, &elapsed)) {
        return to > from ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return elapsed;
}

bool atLeast(std::int64_t elapsedMs, double seconds) {
    return static_cast<double>(elapsedMs) >= seconds * 1e3;
}

}  // namespace

ConfirmationTiming PendingDeletionTimeline::timing(Date sentAt, bool hasServerTime,
                                                   const SessionTermination& termination) const {
    if (!hasServerTime) return ConfirmationTiming::WithinWindow;
    // Without a date the deletion counts as unknown since the distant past.
    if (!termination.unknownAt) return ConfirmationTiming::Expired;
    const std::int64_t elapsed = elapsedMilliseconds(*termination.unknownAt, sentAt);
    if (atLeast(elapsed, maxAge)) return ConfirmationTiming::Expired;
    if (atLeast(elapsed, confirmationWindow)) return ConfirmationTiming::AfterWindow;
    return ConfirmationTiming::WithinWindow;
}

}  // namespace qiv
