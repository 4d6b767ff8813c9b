#include "CoreKit/Async/SerialQueue.h"

#include "CoreKit/Log.h"

namespace qiv {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { loop(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::drainSync() {
    if (isWorkerThread()) return;  // waiting on ourselves would never end
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return jobs_.empty() && !running_; });
}

void SerialQueue::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        try {
            job();
        } catch (const std::exception& error) {
            qCCritical(Log::app()).noquote()
                << QStringLiteral("队列 %1 的任务失败：%2")
                       .arg(QString::fromStdString(label_), QString::fromUtf8(error.what()));
        } catch (...) {
            qCCritical(Log::app()).noquote()
                << QStringLiteral("队列 %1 的任务失败").arg(QString::fromStdString(label_));
        }
        {
            std::lock_guard guard(lock_);
            running_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }
}

}  // namespace qiv
