#pragma once

#include "CoreKit/Types.h"
#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// How far back clearing browsing data reaches; stored as its word.
enum class BrowserClearRange {
    LastHour,
    Last24Hours,
    Last7Days,
    All,
};

inline constexpr std::array<BrowserClearRange, 4> allBrowserClearRanges{
    BrowserClearRange::LastHour, BrowserClearRange::Last24Hours, BrowserClearRange::Last7Days,
    BrowserClearRange::All};

std::string_view toWire(BrowserClearRange range);
template <>
std::optional<BrowserClearRange> fromWire<BrowserClearRange>(std::string_view word);

// "1 小时", "24 小时", "7 天", "全部".
QString title(BrowserClearRange range);
// Data dated at or after this moment is cleared; none for everything.
std::optional<Date> since(BrowserClearRange range, Date now);

}  // namespace qiv
