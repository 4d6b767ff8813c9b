#include "VPNKit/Health/TunnelHealthTimerQueue.h"

namespace qiv {

class TunnelHealthTimerQueue::Handle final : public TunnelHealthCancellable {
public:
    Handle(std::weak_ptr<State> state, Key key, std::shared_ptr<std::atomic<bool>> cancelled)
        : state_(std::move(state)), key_(key), cancelled_(std::move(cancelled)) {}

    void cancel() override {
        cancelled_->store(true);
        // Dropped at once so the next wake-up is not armed for dead work.
        if (auto state = state_.lock()) {
            std::lock_guard guard(state->lock);
            state->entries.erase(key_);
        }
    }

private:
    std::weak_ptr<State> state_;
    Key key_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

std::shared_ptr<TunnelHealthCancellable> TunnelHealthTimerQueue::add(Nanoseconds due, std::function<void()> work) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    Key key;
    {
        std::lock_guard guard(state_->lock);
        key = {due, state_->nextSequence++};
        state_->entries.emplace(key, Due{cancelled, std::move(work)});
    }
    return std::make_shared<Handle>(state_, key, std::move(cancelled));
}

std::vector<TunnelHealthTimerQueue::Due> TunnelHealthTimerQueue::takeDue(Nanoseconds now) {
    std::vector<Due> due;
    std::lock_guard guard(state_->lock);
    auto& entries = state_->entries;
    while (!entries.empty() && entries.begin()->first.first <= now) {
        due.push_back(std::move(entries.begin()->second));
        entries.erase(entries.begin());
    }
    return due;
}

std::optional<Nanoseconds> TunnelHealthTimerQueue::nextDue() const {
    std::lock_guard guard(state_->lock);
    if (state_->entries.empty()) return std::nullopt;
    return state_->entries.begin()->first.first;
}

std::size_t TunnelHealthTimerQueue::size() const {
    std::lock_guard guard(state_->lock);
    return state_->entries.size();
}

}  // namespace qiv
