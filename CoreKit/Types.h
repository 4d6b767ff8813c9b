#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace qiv {

using Bytes = std::vector<std::uint8_t>;

using Milliseconds = std::chrono::milliseconds;
using Nanoseconds = std::chrono::nanoseconds;

// An instant as signed 64-bit Unix milliseconds: the precision of the wire and
// the stored files, and a range (about 292 million years either way) that holds
// every date the text form can write, "9999-12-31T23:59:59.999Z" included.
using Date = std::chrono::sys_time<Milliseconds>;

std::int64_t unixMilliseconds(Date date);
Date dateFromUnixMilliseconds(std::int64_t ms);
// A finer clock reading to the nearest millisecond, halves away from zero.
Date dateFromTimePoint(std::chrono::system_clock::time_point time);

}  // namespace qiv
