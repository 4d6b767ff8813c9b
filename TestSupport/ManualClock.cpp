#include "TestSupport/ManualClock.h"

namespace qiv::test {

ManualClock::ManualClock(Date start) : setAt_(start) {}

Date ManualClock::now() const {
    std::lock_guard guard(lock_);
    return setAt_ + std::chrono::floor<Milliseconds>(uptime_ - uptimeAtSet_);
}

Nanoseconds ManualClock::uptime() const {
    std::lock_guard guard(lock_);
    return uptime_;
}

std::size_t ManualClock::pendingSleepers() const {
    std::lock_guard guard(lock_);
    std::size_t count = 0;
    for (const auto& [key, sleeper] : sleepers_) {
        if (!sleeper.isDecided()) ++count;
    }
    return count;
}

QCoro::Task<void> ManualClock::sleep(Nanoseconds duration, CancelToken token) {
    token.throwIfCancelled();
    if (duration <= Nanoseconds::zero()) co_return;
    OneShot<bool> wake(false);
    {
        std::lock_guard guard(lock_);
        sleepers_.emplace(std::make_pair(uptime_ + duration, nextSequence_++), wake);
    }
    if (!co_await wake.wait(std::move(token))) throw CancelledError();
}

void ManualClock::advance(Nanoseconds by) {
    Nanoseconds target;
    {
        std::lock_guard guard(lock_);
        target = uptime_ + by;
    }
    for (;;) {
        OneShot<bool> due;
        {
            std::lock_guard guard(lock_);
            auto it = sleepers_.begin();
            if (it == sleepers_.end() || it->first.first > target) break;
            const Nanoseconds step = it->first.first - uptime_;
            if (step > Nanoseconds::zero()) uptime_ += step;
            due = it->second;
            sleepers_.erase(it);
        }
        // Resumed outside the lock; a sleeper may start a new sleep that is due in this same advance.
        due.resolve(true);
    }
    std::lock_guard guard(lock_);
    if (target > uptime_) uptime_ = target;
}

void ManualClock::setNow(Date date) {
    std::lock_guard guard(lock_);
    setAt_ = date;
    uptimeAtSet_ = uptime_;
}

}  // namespace qiv::test
