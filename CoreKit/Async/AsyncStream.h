#pragma once

#include "CoreKit/Async/OneShot.h"

#include <QCoro/QCoroTask>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qiv {

// A stream of values from producers to one consumer. Values wait in a buffer
// that is unbounded or keeps only the newest N. The stream ends when the
// producer finishes it or the consumer cancels it; the termination callback
// then runs once. Producer calls may come from any thread.
template <class T>
class AsyncStream {
public:
    struct Buffering {
        static Buffering unbounded() { return {0}; }
        static Buffering newest(std::size_t count) { return {count == 0 ? 1 : count}; }
        std::size_t limit = 0;  // 0: unbounded
    };

    explicit AsyncStream(Buffering buffering = Buffering::unbounded()) : state_(std::make_shared<State>()) {
        state_->limit = buffering.limit;
    }

    // Adds a value; false once the stream has ended.
    bool yield(T value) const {
        OneShot<bool> waiter;
        {
            std::lock_guard guard(state_->lock);
            if (state_->terminated) return false;
            state_->buffer.push_back(std::move(value));
            if (state_->limit && state_->buffer.size() > state_->limit) state_->buffer.pop_front();
            if (!state_->waiter) return true;
            waiter = *std::exchange(state_->waiter, std::nullopt);
        }
        waiter.resolve(true);
        return true;
    }

    // Ends the stream; buffered values can still be read.
    void finish() const { terminate(); }
    // Ends the stream from the consumer's side and drops what is buffered.
    void cancel() const {
        {
            std::lock_guard guard(state_->lock);
            state_->buffer.clear();
        }
        terminate();
    }

    void onTermination(std::function<void()> callback) const {
        bool runNow = false;
        {
            std::lock_guard guard(state_->lock);
            if (state_->terminated)
                runNow = true;
            else
                state_->onTermination = std::move(callback);
        }
        if (runNow && callback) callback();
    }

    bool isTerminated() const {
        std::lock_guard guard(state_->lock);
        return state_->terminated;
    }

    // The next value, or none once the stream has ended and is drained.
    // Cancelling `token` while waiting throws CancelledError.
    QCoro::Task<std::optional<T>> next(CancelToken token = {}) const {
        for (;;) {
            OneShot<bool> arrived(false);
            {
                std::lock_guard guard(state_->lock);
                if (!state_->buffer.empty()) {
                    T value = std::move(state_->buffer.front());
                    state_->buffer.pop_front();
                    co_return std::optional<T>(std::move(value));
                }
                if (state_->terminated) co_return std::nullopt;
                state_->waiter = arrived;
            }
            if (!co_await arrived.wait(token)) {
                std::lock_guard guard(state_->lock);
                state_->waiter.reset();
                throw CancelledError();
            }
        }
    }

private:
    struct State {
        std::mutex lock;
        std::deque<T> buffer;
        std::size_t limit = 0;
        bool terminated = false;
        std::optional<OneShot<bool>> waiter;
        std::function<void()> onTermination;
    };

    void terminate() const {
        std::optional<OneShot<bool>> waiter;
        std::function<void()> callback;
        {
            std::lock_guard guard(state_->lock);
            if (state_->terminated) return;
            state_->terminated = true;
            waiter = std::exchange(state_->waiter, std::nullopt);
            callback = std::move(state_->onTermination);
        }
        if (callback) callback();
        if (waiter) waiter->resolve(true);
    }

    std::shared_ptr<State> state_;
};

}  // namespace qiv
