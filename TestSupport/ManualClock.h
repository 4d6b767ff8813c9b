#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/OneShot.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace qiv::test {

// A clock and sleeper whose time moves only when a test says so. advance()
// resumes the sleepers that fall due, earliest first (equal due times in the
// order they started sleeping), each at its own due time.
class ManualClock final : public Clock, public Sleeper {
public:
    // 2024-01-01T00:00:00Z unless told otherwise.
    explicit ManualClock(Date start = dateFromUnixMilliseconds(1'704'067'200'000));

    Date now() const override;
    Nanoseconds uptime() const override;
    QCoro::Task<void> sleep(Nanoseconds duration, CancelToken token = {}) override;

    void advance(Nanoseconds by);
    // Moves the wall clock only; monotonic time and sleepers are untouched.
    void setNow(Date date);
    std::size_t pendingSleepers() const;

private:
    mutable std::mutex lock_;
    // The wall clock is the last date set plus the monotonic time since, so steps
    // finer than Date's millisecond still add up.
    Date setAt_;
    Nanoseconds uptimeAtSet_{0};
    Nanoseconds uptime_{0};
    std::uint64_t nextSequence_ = 0;
    std::map<std::pair<Nanoseconds, std::uint64_t>, OneShot<bool>> sleepers_;
};

}  // namespace qiv::test
