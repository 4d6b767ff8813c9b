#include "DataKit/Stores/PendingDeletionTimeline.h"

#include <cstdint>
#include <limits>

namespace qiv {
namespace {

// sentAt - base in nanoseconds, saturated instead of overflowing.
std::int64_t elapsedNanoseconds(Date base, Date sentAt) {
    const std::int64_t from = std::chrono::duration_cast<Nanoseconds>(base.time_since_epoch()).count();
    const std::int64_t to = std::chrono::duration_cast<Nanoseconds>(sentAt.time_since_epoch()).count();
    std::int64_t elapsed = 0;
    if (__builtin_sub_overflow(to, from, &elapsed)) {
        return to > from ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return elapsed;
}

bool atLeast(std::int64_t elapsedNs, double seconds) {
    return static_cast<double>(elapsedNs) >= seconds * 1e9;
}

}  // namespace

ConfirmationTiming PendingDeletionTimeline::timing(Date sentAt, bool hasServerTime,
                                                   const SessionTermination& termination) const {
    if (!hasServerTime) return ConfirmationTiming::WithinWindow;
    // Without a date the deletion counts as unknown since the distant past.
    if (!termination.unknownAt) return ConfirmationTiming::Expired;
    const std::int64_t elapsed = elapsedNanoseconds(*termination.unknownAt, sentAt);
    if (atLeast(elapsed, maxAge)) return ConfirmationTiming::Expired;
    if (atLeast(elapsed, confirmationWindow)) return ConfirmationTiming::AfterWindow;
    return ConfirmationTiming::WithinWindow;
}

}  // namespace qiv
