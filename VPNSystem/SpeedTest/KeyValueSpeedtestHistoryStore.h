#pragma once

#include "CoreKit/KeyValueStore.h"
#include "DomainKit/SpeedTest/SpeedtestHistoryStoring.h"

#include <cstddef>

namespace qiv {

// The speed-test history as JSON bytes under "speedtest.history.v1" in the
// user's preferences: the ten entries given first. History that does not
// read is read as empty and left alone until the next write. An entry that
// cannot be written (a figure that is not a finite number) is left out on
// its own; it never takes the rest of the history with it. Main thread; each
// call reads or writes the store in one step.
class KeyValueSpeedtestHistoryStore final : public SpeedtestHistoryStoring {
public:
    static constexpr const char* key = "speedtest.history.v1";
    static constexpr std::size_t maxEntries = 10;

    // The store must outlive this one.
    explicit KeyValueSpeedtestHistoryStore(KeyValueStore& defaults) : defaults_(defaults) {}

    QCoro::Task<std::vector<SpeedtestHistoryEntry>> read() override;
    QCoro::Task<void> write(std::vector<SpeedtestHistoryEntry> entries) override;

private:
    KeyValueStore& defaults_;
};

}  // namespace qiv
