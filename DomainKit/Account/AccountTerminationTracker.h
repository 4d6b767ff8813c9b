#pragma once

#include <atomic>
#include <memory>

namespace qiv {

// Counts the logouts and account deletions running now, so that a sign-in is
// refused while one of them is tearing the session down. Copies share one count.
class AccountTerminationTracker {
public:
    // Holds one running termination until it is destroyed.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) { ++*count_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { --*count_; }

    private:
        std::shared_ptr<std::atomic<int>> count_;
    };

    [[nodiscard]] Scope begin() const { return Scope(count_); }
    bool isRunning() const { return count_->load() > 0; }

private:
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace qiv
