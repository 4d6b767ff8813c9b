#pragma once

#include "ShellFeature/State/TrayIconStyle.h"
#include "ShellFeature/State/TrayStatus.h"

#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>

class QPainter;

namespace qiv {

// The tray item's icon for a VPN status: the brand letter 14 points high in a
// 20 × 16 box, dimmed while disconnected, half filled while connecting,
// filled while connected, dimmed and slashed after a failure. Trays here do
// not tint icons and their panels are dark or light, so the letter is light
// ink over an opaque dark base that also rings it: the ink reads on a dark
// panel, the ring on a light one, and a dimmed letter is the ink at 40 % over
// the base, a mid grey that reads on both. Main thread (the glyph is made
// once, safely from any thread).
namespace TrayIcon {

inline constexpr QSizeF size{20, 16};
inline constexpr double dimmedOpacity = 0.4;
// How far the dark base reaches beyond the letter's outline, in points.
inline constexpr double edgeWidth = 1;
inline const QColor ink{255, 255, 255};
inline const QColor edge{64, 64, 64};

// The letter placed in the box: top 1, bottom 15, centred on x 10; even-odd.
const QPainterPath& glyph();
// The letter's grey where the ink lies at `alpha` over the base.
QColor letterColor(double alpha);
// One style in points, from the painter's origin.
void draw(QPainter& painter, TrayIconStyle style);
// The image at a device pixel ratio (20 × 16 points, 40 × 32 pixels at 2).
QImage image(TrayStatus status, qreal devicePixelRatio = 1);
// The icon at 20 × 16 and 40 × 32 pixels.
QIcon icon(TrayStatus status);

}  // namespace TrayIcon
}  // namespace qiv
