#pragma once

#include <cstdint>

namespace qiv {

// Seconds to whole microseconds, halves away from zero; NaN gives NaN. Kept as
// a double so that no reading, however odd, overflows.
double speedtestMicroseconds(double seconds);

// One reading of a running transfer.
struct SpeedtestTransferSample {
    // Seconds since the transfer started.
    double elapsed = 0;
    // Bytes moved since the transfer started, cumulative.
    std::int64_t transferredBytes = 0;

    // The average so far: bytes × 8 ÷ whole microseconds, which is megabits
    // (10^6 bits) per second; 0 when under half a microsecond has passed.
    double megabitsPerSecond() const;

    bool operator==(const SpeedtestTransferSample&) const = default;
};

// The outcome of a UDP loss test.
struct SpeedtestLossSample {
    std::int64_t sent = 0;
    // Packets whose valid echo came back in time.
    std::int64_t received = 0;

    // Lost packets in whole percent, halves away from zero; 0 when nothing was
    // sent. Kept within 0 to 100 even if more came back than went out.
    int lossPercent() const;

    bool operator==(const SpeedtestLossSample&) const = default;
};

}  // namespace qiv
