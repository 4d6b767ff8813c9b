#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <vector>

// Icons by the symbol names the screens use ("magnifyingglass", "power", ...),
// drawn from bundled SVGs and tinted with a colour token. One table
// (QivSymbols.inc) names them all.
namespace qiv::QivSymbol {

// Every symbol name, in the table's order.
const std::vector<QString>& names();

// The resource path of a symbol's SVG; empty for a name not in the table.
QString resourcePath(QStringView name);

// The symbol at `size` logical pixels and `devicePixelRatio`, every drawn
// pixel in the token's colour and opacity (the SVG gives only the shape and
// its edges); null for an unknown name.
QPixmap pixmap(QStringView name, QivColorToken tint, QSize size, qreal devicePixelRatio = 1);

// An icon of the symbol in that colour, sharp at any size.
QIcon icon(QStringView name, QivColorToken tint);

}  // namespace qiv::QivSymbol
