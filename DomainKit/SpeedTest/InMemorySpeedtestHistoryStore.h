#pragma once

#include "DomainKit/SpeedTest/SpeedtestHistoryStoring.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qiv {

// The speed-test history in memory only: it keeps every entry it is given,
// with no limit of its own. Any thread; readers see the old list or the new
// one whole.
class InMemorySpeedtestHistoryStore final : public SpeedtestHistoryStoring {
public:
    explicit InMemorySpeedtestHistoryStore(std::vector<SpeedtestHistoryEntry> entries = {})
        : entries_(std::move(entries)) {}

    std::vector<SpeedtestHistoryEntry> stored() const {
        std::lock_guard guard(lock_);
        return entries_;
    }

    QCoro::Task<std::vector<SpeedtestHistoryEntry>> read() override { co_return stored(); }

    QCoro::Task<void> write(std::vector<SpeedtestHistoryEntry> entries) override {
        {
            std::lock_guard guard(lock_);
            entries_.swap(entries);
        }
        // The old list goes here, outside the lock.
        co_return;
    }

private:
    mutable std::mutex lock_;
    std::vector<SpeedtestHistoryEntry> entries_;
};

}  // namespace qiv
