#include "CoreKit/Types.h"

namespace qiv {

std::int64_t unixMilliseconds(Date date) {
    return date.time_since_epoch().count();
}

Date dateFromUnixMilliseconds(std::int64_t ms) {
    return Date{Milliseconds{ms}};
}

Date dateFromTimePoint(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sub = duration_cast<nanoseconds>(time.time_since_epoch()).count();
    const std::int64_t whole = sub / 1'000'000;
    const std::int64_t rest = sub % 1'000'000;
    if (rest >= 500'000) return dateFromUnixMilliseconds(whole + 1);
    if (rest <= -500'000) return dateFromUnixMilliseconds(whole - 1);
    return dateFromUnixMilliseconds(whole);
}

}  // namespace qiv
