#include "BrowserFeature/Library/BrowserClearRange.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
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

}  // namespace

std::string_view toWire(BrowserClearRange range) {
    return browserClearRangeWords.word(range);
}

template <>
std::optional<BrowserClearRange> fromWire<BrowserClearRange>(std::string_view word) {
    return browserClearRangeWords.value(word);
}

QString title(BrowserClearRange range) {
    switch (range) {
        case BrowserClearRange::LastHour: return BrowserStrings::clearRangeLastHour();
        case BrowserClearRange::Last24Hours: return BrowserStrings::clearRangeLast24Hours();
        case BrowserClearRange::Last7Days: return BrowserStrings::clearRangeLast7Days();
        case BrowserClearRange::All: return BrowserStrings::clearRangeAll();
    }
    return {};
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
