#pragma once

#include "DesignKit/Views/QivButton.h"

namespace qiv {

// The speed test's start/stop button: a capsule of SpeedtestMetrics'
// button size whose shape alone takes clicks, drawn at 0.85 while pressed.
// Start: the primary look, carrying the card shadow. Stop: the brand title on
// the brand tint inside a 1-point border of the stronger tint, no shadow.
struct SpeedButtonStyle {
    static QivButtonStyle start();
    static QivButtonStyle stop();
    static QivButtonStyle of(bool stop) { return stop ? SpeedButtonStyle::stop() : start(); }
};

// The gauge card's button at its size, in the start look, untitled.
QivButton* makeSpeedButton(QWidget* parent);

}  // namespace qiv
