#include "QivBrowser/App/Services/BootTimeClock.h"

#include <time.h>

namespace qiv {

Date BootTimeClock::now() const {
    return dateFromTimePoint(std::chrono::system_clock::now());
}

Nanoseconds BootTimeClock::uptime() const {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + Nanoseconds(ts.tv_nsec);
}

}  // namespace qiv
