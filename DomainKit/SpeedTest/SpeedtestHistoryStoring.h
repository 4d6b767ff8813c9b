#pragma once

#include "DomainKit/SpeedTest/SpeedtestHistoryEntry.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace qiv {

// Where the speed-test history is kept, newest first. The speed test decides
// what to keep; a store may keep less (the persistent one at most ten).
// Nothing here fails: unreadable history reads as empty.
class SpeedtestHistoryStoring {
public:
    virtual ~SpeedtestHistoryStoring() = default;

    // The stored entries in stored order; empty when nothing is stored.
    virtual QCoro::Task<std::vector<SpeedtestHistoryEntry>> read() = 0;
    // Replaces the stored list; an empty list clears the store.
    virtual QCoro::Task<void> write(std::vector<SpeedtestHistoryEntry> entries) = 0;
};

}  // namespace qiv
