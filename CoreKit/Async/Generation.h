#pragma once

#include <atomic>
#include <cstdint>

namespace qiv {

// A counter that marks results as stale: take a number before starting work and
// keep its result only if the number is still current when it arrives.
class Generation {
public:
    using Value = std::uint64_t;

    Value current() const noexcept { return value_.load(std::memory_order_acquire); }
    // Makes every earlier number stale and returns the new one.
    Value advance() noexcept { return value_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    bool isCurrent(Value value) const noexcept { return value == current(); }

private:
    std::atomic<Value> value_{0};
};

}  // namespace qiv
