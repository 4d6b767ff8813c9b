#include "VPNFeature/Presentation/VPNFormat.h"

#include <QtCore/QDateTime>

#include <array>
#include <cmath>
#include <limits>

namespace qiv {

namespace {

constexpr std::array<const char*, 5> byteUnits{"B", "KB", "MB", "GB", "TB"};

// Whole seconds of a floating-point count, without undefined conversions.
std::int64_t wholeSeconds(double seconds) {
    if (std::isnan(seconds) || seconds <= 0) return 0;
    const double floored = std::floor(seconds);
    // 2^63 is exactly representable; anything at or above it saturates.
    if (floored >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(floored);
}

QString hoursMinutesSeconds(std::int64_t s) {
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>((s % 3600) / 60), static_cast<long long>(s % 60));
}

}  // namespace

QString VPNFormat::timer(double seconds) {
    return hoursMinutesSeconds(wholeSeconds(seconds));
}

QString VPNFormat::countdown(std::int64_t seconds) {
    const std::int64_t s = seconds < 0 ? 0 : seconds;
    if (s >= 3600) return hoursMinutesSeconds(s);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

QString VPNFormat::date(Date date, const QTimeZone& timeZone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // Qt's format strings are not localised, and QDateTime is Gregorian.
    return QDateTime::fromMSecsSinceEpoch(ms, timeZone).toString(QStringLiteral("yyyy-MM-dd"));
}

std::int64_t VPNFormat::remainingMinutes(std::int64_t seconds) {
    const std::int64_t s = seconds < 0 ? 0 : seconds;
    if (s == 0) return 1;
    // (s + 59) / 60 without the overflow near the top of the range.
    return s / 60 + (s % 60 != 0 ? 1 : 0);
}

QString VPNFormat::duration(std::int64_t seconds) {
    if (seconds < 60) return QStringLiteral("1 分钟");
    if (seconds < 3600) return QString::number(seconds / 60) + QStringLiteral(" 分钟");
    if (seconds < 86400) return QString::number(seconds / 3600) + QStringLiteral(" 小时");
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = (seconds / 3600) % 24;
    if (hours == 0) return QString::number(days) + QStringLiteral(" 天");
    return QString::number(days) + QStringLiteral(" 天 ") + QString::number(hours) + QStringLiteral(" 小时");
}

QString VPNFormat::speed(std::int64_t kbps) {
    if (kbps <= 0) return QStringLiteral("不限速");
    if (kbps < 1000) return QString::number(kbps) + QStringLiteral(" kbps");
    if (kbps % 1000 == 0) return QString::number(kbps / 1000) + QStringLiteral(" Mbps");
    return QString::asprintf("%.1f Mbps", static_cast<double>(kbps) / 1000.0);
}

QString VPNFormat::bytes(std::int64_t count) {
    const std::int64_t n = count < 0 ? 0 : count;
    if (n < 1024) return QString::number(n) + QStringLiteral(" B");
    double value = static_cast<double>(n) / 1024.0;
    std::size_t unit = 1;
    while (value >= 1024.0 && unit + 1 < byteUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    QString text = QString::asprintf("%.2f", value);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text + QLatin1Char(' ') + QLatin1String(byteUnits[unit]);
}

}  // namespace qiv
