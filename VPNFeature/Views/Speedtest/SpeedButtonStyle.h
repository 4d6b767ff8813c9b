#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtCore/QRectF>

class QPainter;
class QString;

namespace qiv {

// The speed test's start/stop button. Start: the title in the on-primary
// colour on the primary gradient, carrying the card shadow. Stop: the title
// in the brand colour on the brand tint inside a 1-point border of the
// stronger tint, no shadow. Both a capsule of the button's frame, drawn at
// 0.85 while pressed.
struct SpeedButtonStyle {
    bool stop = false;

    static constexpr double radius = 23;
    static constexpr double borderWidth = 1;
    static constexpr double pressedOpacity = 0.85;

    QivColorToken titleColour() const;
    // The fill, the border and the title in `bounds`.
    void paint(QPainter& painter, const QRectF& bounds, const QString& title, bool pressed) const;
    // The shadow under `bounds`, for whoever lays the button out (a widget
    // draws nothing beyond itself); none for a stop button.
    void paintShadow(QPainter& painter, const QRectF& bounds, bool pressed) const;

    friend bool operator==(const SpeedButtonStyle&, const SpeedButtonStyle&) = default;
};

}  // namespace qiv
