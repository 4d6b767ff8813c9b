#pragma once

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Outcome.h"

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qiv {

// One worker thread that runs blocking jobs one at a time, in FIFO order.
// drainSync() blocks until everything queued so far has run (used at quit).
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // runs what is queued, then stops the worker
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    void async(std::function<void()> job);
    void drainSync();

    // Runs `job` on the queue and resumes the caller on its own thread with the result.
    template <class F, class R = std::invoke_result_t<F>>
    QCoro::Task<R> run(F job) {
        using Result = detail::Outcome<R>;
        OneShot<Result> done{Result{}};
        async([job = std::move(job), done]() mutable { done.resolve(detail::captureSync<R>(job)); });
        Result outcome = co_await done;
        if constexpr (std::is_void_v<R>) {
            detail::unwrap<R>(std::move(outcome));
        } else {
            co_return detail::unwrap<R>(std::move(outcome));
        }
    }

    bool isWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void loop();

    std::string label_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace qiv
