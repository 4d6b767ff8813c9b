#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QString>
#include <QtCore/QTimeZone>

#include <cstdint>
#include <optional>

namespace qiv {

// The colour role of a speed-test status or history text.
enum class SpeedtestTone {
    Secondary,
    Success,
    Danger,
    Warning,
    Muted,
};

// One figure of the row above the gauge.
struct SpeedtestMetric {
    enum class Kind { Download, Upload, Loss };
    // How strongly the page highlights the block.
    enum class Emphasis { None, Brand, Success };

    Kind kind = Kind::Download;
    QString label;
    QString value;
    // A measured value is shown rather than a placeholder.
    bool hasValue = false;
    Emphasis emphasis = Emphasis::None;

    // "download", "upload" or "loss".
    static QString raw(Kind kind);
    // None for any other word.
    static std::optional<Kind> kindFromRaw(const QString& raw);

    QString id() const { return raw(kind); }

    bool operator==(const SpeedtestMetric&) const = default;
};

// One line of the history list.
struct SpeedtestHistoryRow {
    QString id;
    QString title;
    QString subtitle;
    QString values;
    SpeedtestTone tone = SpeedtestTone::Secondary;

    bool operator==(const SpeedtestHistoryRow&) const = default;
};

// The speed-test page's number and time formats. Numbers use a full stop and
// no grouping, whatever the locale.
struct SpeedtestFormat {
    // The gauge's full scale in megabits per second.
    static constexpr double gaugeMax = 1000.0;

    // "%.1f Mbps", or "-- Mbps" without a speed.
    static QString mbps(std::optional<double> speed);
    // "%.1f", or "--" without a speed. (`short` is taken by the language.)
    static QString shortSpeed(std::optional<double> speed);
    // "%.2f"; NaN and negatives read 0.00.
    static QString readout(double speed);
    // The needle's position: speed ÷ gaugeMax within 0 … 1; NaN gives 0.
    static double fraction(double speed);
    // The byte budget in decimal units: "20 MB", "25.5 MB", "1 GB", "1.5 GB".
    static QString budget(std::int64_t bytes);
    // A history line's time: "刚刚" within the last minute, else "今天 HH:mm",
    // "昨天 HH:mm", "yyyy-MM-dd" in another year, or "MM-dd HH:mm", all in
    // `timeZone` (Gregorian).
    static QString time(Date date, Date now, const QTimeZone& timeZone);
};

}  // namespace qiv
