#include "VPNFeature/Presentation/SpeedtestFormat.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qiv {

QString SpeedtestMetric::raw(Kind kind) {
    switch (kind) {
        case Kind::Download: return QStringLiteral("download");
        case Kind::Upload: return QStringLiteral("upload");
        case Kind::Loss: return QStringLiteral("loss");
    }
    return {};
}

std::optional<SpeedtestMetric::Kind> SpeedtestMetric::kindFromRaw(const QString& raw) {
    for (Kind kind : {Kind::Download, Kind::Upload, Kind::Loss})
        if (SpeedtestMetric::raw(kind) == raw) return kind;
    return std::nullopt;
}

// QString::asprintf ignores the locale: always a full stop, never grouping.
QString SpeedtestFormat::mbps(std::optional<double> speed) {
    if (!speed) return QStringLiteral("-- Mbps");
    return QString::asprintf("%.1f Mbps", *speed);
}

QString SpeedtestFormat::shortSpeed(std::optional<double> speed) {
    if (!speed) return QStringLiteral("--");
    return QString::asprintf("%.1f", *speed);
}

QString SpeedtestFormat::readout(double speed) {
    if (std::isnan(speed) || speed < 0) speed = 0;
    return QString::asprintf("%.2f", speed);
}

double SpeedtestFormat::fraction(double speed) {
    if (std::isnan(speed)) return 0;
    return std::clamp(speed / gaugeMax, 0.0, 1.0);
}

QString SpeedtestFormat::budget(std::int64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1'000'000.0;
    if (mb >= 1000) {
        const double gb = mb / 1000;
        return std::fmod(mb, 1000) == 0 ? QString::asprintf("%.0f GB", gb) : QString::asprintf("%.1f GB", gb);
    }
    if (std::floor(mb) == mb) return QString::number(static_cast<std::int64_t>(mb)) + QStringLiteral(" MB");
    return QString::asprintf("%.1f MB", mb);
}

QString SpeedtestFormat::time(Date date, Date now, const QTimeZone& timeZone) {
    const auto since = now - date;
    if (since >= std::chrono::seconds(0) && since < std::chrono::seconds(60)) return QStringLiteral("刚刚");
    // Qt's patterns are not localised and QDateTime is Gregorian.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(unixMilliseconds(date), timeZone);
    const QDateTime current = QDateTime::fromMSecsSinceEpoch(unixMilliseconds(now), timeZone);
    if (at.date() == current.date()) return QStringLiteral("今天 ") + at.toString(QStringLiteral("HH:mm"));
    if (at.date() == current.addDays(-1).date()) return QStringLiteral("昨天 ") + at.toString(QStringLiteral("HH:mm"));
    if (at.date().year() != current.date().year()) return at.toString(QStringLiteral("yyyy-MM-dd"));
    return at.toString(QStringLiteral("MM-dd HH:mm"));
}

}  // namespace qiv
