#pragma once

#include <atomic>
#include <memory>

namespace qiv {

// Tells a coroutine whether the object that started it still lives. The owner
// holds a LifetimeGuard as a member; the coroutine takes a Watch before its
// first co_await and tests it after every one, before it touches the owner:
//
//     const auto alive = lifetime_.watch();
//     auto reply = co_await send(...);
//     if (!alive) co_return;
//
// Destroying the guard, or ending it early (an owner whose destructor must
// stop callbacks before its members go), makes every Watch false for good.
// A Watch never keeps the owner alive. Watches are cheap to copy and may be
// tested from any thread; the owner itself is still used from its own.
class LifetimeGuard {
public:
    class Watch {
    public:
        // Watches nothing: never alive.
        Watch() = default;

        bool alive() const noexcept { return flag_ && flag_->load(std::memory_order_acquire); }
        explicit operator bool() const noexcept { return alive(); }

    private:
        friend class LifetimeGuard;
        explicit Watch(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}

        std::shared_ptr<const std::atomic<bool>> flag_;
    };

    LifetimeGuard() = default;
    ~LifetimeGuard() { end(); }
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    Watch watch() const { return Watch(flag_); }
    bool alive() const noexcept { return flag_->load(std::memory_order_acquire); }
    void end() noexcept { flag_->store(false, std::memory_order_release); }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace qiv
