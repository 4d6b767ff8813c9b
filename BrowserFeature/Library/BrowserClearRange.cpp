#include "BrowserFeature/Library/BrowserClearRange.h"

#include "CoreKit/WordTable.h"

#include <chrono>

namespace qiv {
namespace {

constexpr WordTable<BrowserClearRange, 4> browserClearRangeWords{{{
    {BrowserClearRange::LastHour, "lastHour"},
    {BrowserClearRange::Last24Hours, "last24Hours"},
    {BrowserClearRange::Last7Days, "last7Days"},
    {BrowserClearRange::All, "all"},
}}};
static_assert(browserClearRangeWords.isOneToOne());

constexpr WordTable<BrowserClearRange, 4> browserClearRangeTitles{{{
    {BrowserClearRange::LastHour, "1 小时"},
    {BrowserClearRange::Last24Hours, "24 小时"},
    {BrowserClearRange::Last7Days, "7 天"},
    {BrowserClearRange::All, "全部"},
}}};

}  // namespace

std::string_view toWire(BrowserClearRange range) {
    return browserClearRangeWords.word(range);
}

template <>
std::optional<BrowserClearRange> fromWire<BrowserClearRange>(std::string_view word) {
    return browserClearRangeWords.value(word);
}

std::string_view title(BrowserClearRange range) {
    return browserClearRangeTitles.word(range);
}

std::optional<Date> since(BrowserClearRange range, Date now) {
    using std::chrono::seconds;
    switch (range) {
        case BrowserClearRange::LastHour:
            return now - seconds(3600);
        case BrowserClearRange::Last24Hours:
            return now - seconds(86400);
        case BrowserClearRange::Last7Days:
            return now - seconds(604800);
        case BrowserClearRange::All:
            break;
    }
    return std::nullopt;
}

}  // namespace qiv
