#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace qiv {

using Bytes = std::vector<std::uint8_t>;

// An instant; the wire and the stored files keep millisecond precision.
using Date = std::chrono::system_clock::time_point;
using Milliseconds = std::chrono::milliseconds;
using Nanoseconds = std::chrono::nanoseconds;

// Unix milliseconds of an instant, rounded half away from zero.
std::int64_t unixMilliseconds(Date date);
Date dateFromUnixMilliseconds(std::int64_t ms);

}  // namespace qiv
