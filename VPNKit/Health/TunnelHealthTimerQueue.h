#pragma once

#include "CoreKit/Types.h"
#include "VPNKit/Health/TunnelHealthMonitor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qiv {

// The delayed work of a health scheduler, by due time on the scheduler's
// clock: the earliest first, equal due times in the order they were added.
// Safe to use from any thread; it runs nothing itself.
class TunnelHealthTimerQueue {
public:
    struct Due {
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::function<void()> work;
        // Cancelling may come after the work was taken out: skip it then.
        void runUnlessCancelled() const {
            if (!cancelled->load()) work();
        }
    };

    std::shared_ptr<TunnelHealthCancellable> add(Nanoseconds due, std::function<void()> work);
    // Removes and returns every entry due at `now`, in running order.
    std::vector<Due> takeDue(Nanoseconds now);
    std::optional<Nanoseconds> nextDue() const;
    std::size_t size() const;

private:
    using Key = std::pair<Nanoseconds, std::uint64_t>;
    struct State {
        mutable std::mutex lock;
        std::uint64_t nextSequence = 0;
        std::map<Key, Due> entries;
    };
    class Handle;

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qiv
