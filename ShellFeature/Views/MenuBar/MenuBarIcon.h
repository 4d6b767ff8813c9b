#pragma once

#include "ShellFeature/State/MenuBarIconStyle.h"
#include "ShellFeature/State/MenuBarStatus.h"

#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>

class QPainter;

namespace qiv {

// The tray item's icon for a VPN status: the brand letter 14 points high in a
// 20 × 16 box, dimmed while disconnected, half filled while connecting,
// filled while connected, dimmed and slashed after a failure. Only alpha
// carries the meaning; the ink is the caller's, chosen for the tray's
// background, since trays do not tint icons here. Main thread (the glyph is
// made once, safely from any thread).
namespace MenuBarIcon {

inline constexpr QSizeF size{20, 16};
inline constexpr double dimmedOpacity = 0.4;

// The letter placed in the box: top 1, bottom 15, centred on x 10; even-odd.
const QPainterPath& glyph();
// One style in points, from the painter's origin.
void draw(QPainter& painter, MenuBarIconStyle style, const QColor& ink);
// The image at a device pixel ratio (20 × 16 points, 40 × 32 pixels at 2).
QImage image(MenuBarStatus status, const QColor& ink, qreal devicePixelRatio = 1);
// The icon at 20 × 16 and 40 × 32 pixels.
QIcon icon(MenuBarStatus status, const QColor& ink);

}  // namespace MenuBarIcon
}  // namespace qiv
