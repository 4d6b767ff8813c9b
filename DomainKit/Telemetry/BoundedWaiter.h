#pragma once

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Spawn.h"

#include <mutex>
#include <optional>
#include <vector>

namespace qiv {

// Decides a race between tasks once: the first finish() gives the answer, the
// tasks still tracked are cancelled and the waiting caller is resumed, outside
// the lock. Registration and decision may come in either order.
class BoundedWaiter {
public:
    // Resumed at once when the answer is already known.
    void install(OneShot<bool> continuation);
    // Cancelled at once when the answer is already known.
    void track(TaskHandle task);
    void finish(bool completed);

private:
    std::mutex lock_;
    std::optional<OneShot<bool>> continuation_;
    std::optional<bool> result_;
    std::vector<TaskHandle> tasks_;
};

}  // namespace qiv
