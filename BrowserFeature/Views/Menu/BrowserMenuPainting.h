#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QMargins>
#include <QtCore/QRectF>
#include <QtCore/QString>

class QPainter;

// The drawing the menu panel and its submenus share.
namespace qiv::BrowserMenuPainting {

// The room a menu widget keeps around its panel for the floating shadow.
QMargins shadowMargins();

// A panel of the menu: rounded by the menu radius, the panel colour over the
// floating shadow, the divider colour stroked inside the edge.
void paintFrame(QPainter& painter, const QRectF& panel, const BrowserPalette& palette);

// A rounded rectangle filled with one colour (highlights, control grounds).
void fillRounded(QPainter& painter, const QRectF& rect, double radius, QivColorToken colour);

double textWidth(const QivTextStyle& style, const QString& text);

// One line of text, centred vertically in `rect` and elided at the end.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QivTextStyle& style,
              QivColorToken colour, Qt::Alignment alignment = Qt::AlignLeft);

}  // namespace qiv::BrowserMenuPainting
