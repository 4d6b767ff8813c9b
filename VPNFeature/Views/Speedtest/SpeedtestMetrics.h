#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>

namespace qiv {

// The speed-test page's layout numbers, in points (logical pixels); the two
// angles in degrees. The dial's numbers are in its own 400 × 375 space.
struct SpeedtestMetrics {
    static constexpr double sideWidth = 320;
    static constexpr double statHeight = 60;
    static constexpr QSizeF gaugeSize{400, 375};
    static constexpr QPointF gaugeCenter{200, 200};
    static constexpr double arcRadius = 175;
    static constexpr double arcWidth = 32.5;
    static constexpr double tickRadius = 132.5;
    static constexpr double minorTickLength = 8.75;
    static constexpr double majorTickLength = 16.25;
    static constexpr double labelRadius = 101;
    static constexpr double needleLength = 130;
    static constexpr double hubDiameter = 30;
    static constexpr double hubDotDiameter = 10;
    static constexpr double startAngle = 135;
    static constexpr double sweepAngle = 270;
    static constexpr QSizeF buttonSize{220, 46};
    static constexpr double serverCardHeight = 154;
    static constexpr double historyRowHeight = 52;

    // The stacked page: the gauge card's height and the side column's least.
    static constexpr double stackedGaugeHeight = 710;
    static constexpr double stackedSideMinimumHeight = 420;
};

}  // namespace qiv
