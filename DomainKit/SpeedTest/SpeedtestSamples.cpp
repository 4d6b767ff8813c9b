#include "DomainKit/SpeedTest/SpeedtestSamples.h"

#include <algorithm>
#include <cmath>

namespace qiv {

double speedtestMicroseconds(double seconds) {
    return std::round(seconds * 1'000'000.0);
}

double SpeedtestTransferSample::megabitsPerSecond() const {
    const double micros = speedtestMicroseconds(elapsed);
    // Also false for NaN.
    if (!(micros > 0)) return 0;
    return static_cast<double>(transferredBytes) * 8.0 / micros;
}

int SpeedtestLossSample::lossPercent() const {
    if (sent < 1) return 0;
    const double lost = static_cast<double>(sent - std::clamp<std::int64_t>(received, 0, sent));
    return static_cast<int>(std::round(lost * 100.0 / static_cast<double>(sent)));
}

}  // namespace qiv
