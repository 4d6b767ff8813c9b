#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <cstdint>

namespace qiv {

// The VPN feature's number, time and size formats; also used by the node,
// region and account screens. Pure: times come in as arguments.
//
// No input is undefined: a count of seconds that is not finite or lies beyond
// the 64-bit range is read as 0 (NaN, negatives) or as the largest count
// (beyond the range); integer arithmetic never overflows.
struct VPNFormat {
    static constexpr const char* idleTimer = "--:--:--";

    // "HH:MM:SS" of the whole seconds elapsed; hours are not capped.
    static QString timer(double seconds);
    // "MM:SS" under an hour, else timer(); negatives count as 0.
    static QString countdown(std::int64_t seconds);
    // "yyyy-MM-dd" in `timeZone`, Gregorian, whatever the locale.
    static QString date(Date date, const QTimeZone& timeZone);
    // Whole minutes left, rounded up, at least 1.
    static std::int64_t remainingMinutes(std::int64_t seconds);
    // A coarse Chinese duration: minutes, hours, or days and hours.
    static QString duration(std::int64_t seconds);
    // A link speed limit; 0 or less means none.
    static QString speed(std::int64_t kbps);
    // A byte count in units of 1024, up to TB, with at most two decimals.
    static QString bytes(std::int64_t count);
};

}  // namespace qiv
