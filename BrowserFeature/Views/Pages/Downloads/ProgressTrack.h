#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

class QPainter;

namespace qiv {

// The 6-high capsule bar of a running download: the groove, and over it a
// bar at the leading edge in the brand gradient (the warning colour while
// paused). An unknown size shows a still 15 % segment; a started download
// always shows a 2 % sliver. Decoration only, never animated.
class ProgressTrack : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 6;

    ProgressTrack(double fraction, bool paused, bool indeterminate, const BrowserPalette& palette,
                  QWidget* parent = nullptr);

    // The share of the width the bar covers.
    static double barFactor(double fraction, bool indeterminate);
    double barFactor() const { return barFactor(fraction_, indeterminate_); }
    // The track in `groove`, as the widget draws itself.
    static void paint(QPainter& painter, const QRectF& groove, double fraction, bool paused, bool indeterminate,
                      const BrowserPalette& palette);
    bool paused() const { return paused_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    bool paused_;
    bool indeterminate_;
    const BrowserPalette& palette_;
};

}  // namespace qiv
