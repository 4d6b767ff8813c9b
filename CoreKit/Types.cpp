#include "CoreKit/Types.h"

namespace qiv {

std::int64_t unixMilliseconds(Date date) {
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(date.time_since_epoch()).count();
    const std::int64_t whole = ns / 1'000'000;
    const std::int64_t rest = ns % 1'000'000;
    if (rest >= 500'000) return whole + 1;
    if (rest <= -500'000) return whole - 1;
    return whole;
}

Date dateFromUnixMilliseconds(std::int64_t ms) {
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::milliseconds{ms})};
}

}  // namespace qiv
