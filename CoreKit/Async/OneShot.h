#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/ThreadResumer.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace qiv {

// First result wins: a value, an error, or the fallback (given at creation)
// when the wait is cancelled or every producer handle is dropped undecided.
// One coroutine awaits it; it is resumed exactly once, never under the lock,
// on the thread it suspended on. Producer calls may come from any thread.
template <class T>
class OneShot {
    struct State {
        std::mutex lock;
        std::optional<std::variant<T, std::exception_ptr>> outcome;
        std::coroutine_handle<> waiter;
        detail::ThreadResumer resumer;
        CancelRegistration registration;
        T fallback;
        explicit State(T fb) : fallback(std::move(fb)) {}
    };

    static bool decide(const std::shared_ptr<State>& state, std::variant<T, std::exception_ptr> outcome) {
        std::coroutine_handle<> waiter;
        detail::ThreadResumer resumer;
        CancelRegistration registration;
        {
            std::lock_guard guard(state->lock);
            if (state->outcome) return false;
            state->outcome = std::move(outcome);
            waiter = std::exchange(state->waiter, nullptr);
            resumer = state->resumer;
            registration = std::move(state->registration);
        }
        registration.reset();
        if (waiter) resumer.resume(waiter);
        return true;
    }

    static bool decideWithFallback(const std::shared_ptr<State>& state) {
        T fallback = [&] {
            std::lock_guard guard(state->lock);
            return state->fallback;
        }();
        return decide(state, std::move(fallback));
    }

    // Decides with the fallback when the last producer handle goes away.
    struct Guard {
        explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { decideWithFallback(state); }
        std::shared_ptr<State> state;
    };

public:
    explicit OneShot(T fallback = T{})
        : state_(std::make_shared<State>(std::move(fallback))), guard_(std::make_shared<Guard>(state_)) {}

    bool resolve(T value) const { return decide(state_, std::move(value)); }
    bool fail(std::exception_ptr error) const { return decide(state_, std::move(error)); }
    template <class E>
    bool fail(E error) const {
        return fail(std::make_exception_ptr(std::move(error)));
    }
    bool cancel() const { return decideWithFallback(state_); }

    bool isDecided() const {
        std::lock_guard guard(state_->lock);
        return state_->outcome.has_value();
    }

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, CancelToken token) : state_(std::move(state)), token_(std::move(token)) {}

        bool await_ready() {
            if (token_.canBeCancelled()) {
                // Registered before suspending: a cancellation that comes first simply
                // decides the outcome, and await_suspend then does not suspend.
                std::weak_ptr<State> weak = state_;
                auto registration = token_.onCancel([weak] {
                    if (auto s = weak.lock()) decideWithFallback(s);
                });
                std::lock_guard guard(state_->lock);
                if (!state_->outcome) state_->registration = std::move(registration);
            }
            std::lock_guard guard(state_->lock);
            return state_->outcome.has_value();
        }

        bool await_suspend(std::coroutine_handle<> handle) {
            std::lock_guard guard(state_->lock);
            if (state_->outcome) return false;
            state_->waiter = handle;
            state_->resumer = detail::ThreadResumer::forCurrentThread();
            return true;
        }

        T await_resume() {
            std::lock_guard guard(state_->lock);
            auto& outcome = *state_->outcome;
            if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
            return std::get<T>(outcome);
        }

    private:
        std::shared_ptr<State> state_;
        CancelToken token_;
    };

    // Cancelling `token` while waiting decides with the fallback.
    Awaiter wait(CancelToken token = {}) const { return Awaiter(state_, std::move(token)); }
    Awaiter operator co_await() const { return wait(); }

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<Guard> guard_;
};

}  // namespace qiv
