#include "DomainKit/SpeedTest/SpeedtestHistoryEntry.h"

#include "CoreKit/JSONObjectReader.h"
#include "CoreKit/JSONObjectWriter.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qiv {
namespace {

constexpr std::int64_t kSpeedtestHistoryEpochUnixMilliseconds = 978'307'200'000;

// "at" in the stored form: seconds since 2001-01-01 00:00:00 UTC.
struct SpeedtestHistoryDate {
    Date date;

    nlohmann::json toJSON(bool /*snakeCaseKeys*/) const {
        return static_cast<double>(unixMilliseconds(date) - kSpeedtestHistoryEpochUnixMilliseconds) / 1000.0;
    }

    static SpeedtestHistoryDate fromJSON(const JSONValueReader& value) {
        if (!value.json().is_number()) value.typeMismatch("number (seconds since 2001-01-01)");
        const double milliseconds = std::round(value.json().get<double>() * 1000.0);
        // Beyond this no date of the millisecond clock lies (and the cast would overflow).
        constexpr double limit = 9.0e18;
        if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > limit) value.fail("时间超出可表示的范围");
        return SpeedtestHistoryDate{
            dateFromUnixMilliseconds(static_cast<std::int64_t>(milliseconds) + kSpeedtestHistoryEpochUnixMilliseconds)};
    }
};

}  // namespace

std::string SpeedtestHistoryEntry::id() const {
    const double seconds = static_cast<double>(unixMilliseconds(at)) / 1000.0;
    char buffer[std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::max_digits10 + 8];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text + ":" + serverName;
}

nlohmann::json SpeedtestHistoryEntry::toJSON(bool /*snakeCaseKeys*/) const {
    nlohmann::json object;
    JSONObjectWriter(object, /*snakeCaseKeys=*/false)
        .field("at", SpeedtestHistoryDate{at})
        .field("serverName", serverName)
        .field("countryCode", countryCode)
        .field("downloadMbps", downloadMbps)
        .field("uploadMbps", uploadMbps)
        .field("lossPercent", lossPercent)
        .field("viaVPN", viaVPN);
    return object;
}

SpeedtestHistoryEntry SpeedtestHistoryEntry::fromJSON(const JSONValueReader& value) {
    const JSONObjectReader reader(value.json(), /*snakeCaseKeys=*/false);
    return SpeedtestHistoryEntry{
        .at = reader.required<SpeedtestHistoryDate>("at").date,
        .serverName = reader.required<std::string>("serverName"),
        .countryCode = reader.optional<std::string>("countryCode"),
        .downloadMbps = reader.optional<double>("downloadMbps"),
        .uploadMbps = reader.optional<double>("uploadMbps"),
        .lossPercent = reader.optional<int>("lossPercent"),
        .viaVPN = reader.optional<bool>("viaVPN"),
    };
}

}  // namespace qiv
