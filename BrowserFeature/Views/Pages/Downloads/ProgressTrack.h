#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QRectF>

class QPainter;

namespace qiv {

// The 6-high capsule bar of a running download: the groove, and over it a
// bar at the leading edge in the brand gradient (the warning colour while
// paused). An unknown size shows a still 15 % segment; a started download
// always shows a 2 % sliver. Decoration only, never animated; drawn by the
// downloads list's delegate.
class ProgressTrack {
public:
    static constexpr int height = 6;

    ProgressTrack() = delete;

    // The share of the width the bar covers.
    static double barFactor(double fraction, bool indeterminate);
    static void paint(QPainter& painter, const QRectF& groove, double fraction, bool paused, bool indeterminate,
                      const BrowserPalette& palette);
};

}  // namespace qiv
