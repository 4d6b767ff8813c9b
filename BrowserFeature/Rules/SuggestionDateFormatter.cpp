#include "BrowserFeature/Rules/SuggestionDateFormatter.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

#include <QtCore/QDateTime>

namespace qiv {

namespace {

QDateTime inZone(Date date, const QTimeZone& zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

}  // namespace

std::string SuggestionDateFormatter::text(Date date, Date now, const QTimeZone& zone) {
    const QDateTime when = inZone(date, zone);
    const QDate today = inZone(now, zone).date();
    if (when.date() == today) return when.toString(QStringLiteral("HH:mm")).toStdString();
    if (when.date() == today.addDays(-1)) return BrowserStrings::dayYesterday().toStdString();
    return when.toString(QStringLiteral("MM-dd")).toStdString();
}

}  // namespace qiv
