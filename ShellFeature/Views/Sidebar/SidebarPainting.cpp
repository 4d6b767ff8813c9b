#include "ShellFeature/Views/Sidebar/SidebarPainting.h"

#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "ShellFeature/Presenter/ShellMetrics.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv::SidebarPainting {

void selection(QPainter& painter, const QRectF& rect) {
    QPainterPath tint;
    tint.addRoundedRect(rect, ShellMetrics::navRowRadius, ShellMetrics::navRowRadius);
    painter.fillPath(tint, QivColors::Background::brandTint.color());
}

void symbol(QPainter& painter, const QString& name, QivColorToken colour, const QRectF& square, int pixelSize,
            qreal devicePixelRatio) {
    const QPixmap pixmap = QivSymbol::pixmap(name, colour, QSize(pixelSize, pixelSize), devicePixelRatio);
    const QRectF target(square.center() - QPointF(pixelSize / 2.0, pixelSize / 2.0), QSizeF(pixelSize, pixelSize));
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

}  // namespace qiv::SidebarPainting
