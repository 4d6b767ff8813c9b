#include "ShellFeature/Views/MenuBar/MenuBarIcon.h"

#include "DesignKit/Painting/QivPathCommandShape.h"
#include "DesignKit/Views/QivBrandMark.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QTransform>

namespace qiv::MenuBarIcon {

namespace {

constexpr double letterTop = 1;
constexpr double letterHeight = 14;
constexpr double slashGap = 4;
constexpr double slashLine = 1.6;

QPainterPath placedLetter() {
    const QPainterPath letter =
        QivPathCommandShape{QivBrandMark::letter()}.path(QRectF(0, 0, QivBrandMark::canvas, QivBrandMark::canvas));
    const QRectF box = letter.boundingRect();
    const double scale = letterHeight / box.height();
    QTransform placing;
    placing.translate((size.width() - scale * box.width()) * 0.5, letterTop);
    placing.scale(scale, scale);
    placing.translate(-box.left(), -box.top());
    QPainterPath placed = placing.map(letter);
    placed.setFillRule(Qt::OddEvenFill);
    return placed;
}

QColor withAlpha(QColor ink, double alpha) {
    ink.setAlphaF(float(alpha));
    return ink;
}

void menuBarIconFill(QPainter& painter, const QColor& ink, double alpha, std::optional<QRectF> clip = std::nullopt) {
    painter.save();
    if (clip) painter.setClipRect(*clip);
    painter.fillPath(glyph(), withAlpha(ink, alpha));
    painter.restore();
}

}  // namespace

const QPainterPath& glyph() {
    static const QPainterPath placed = placedLetter();
    return placed;
}

void draw(QPainter& painter, MenuBarIconStyle style, const QColor& ink) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = glyph().boundingRect();
    switch (style) {
    case MenuBarIconStyle::Dimmed: menuBarIconFill(painter, ink, dimmedOpacity); break;
    case MenuBarIconStyle::Filled: menuBarIconFill(painter, ink, 1); break;
    case MenuBarIconStyle::HalfFilled: {
        const double mid = box.center().x();
        menuBarIconFill(painter, ink, 1, QRectF(0, 0, mid, size.height()));
        menuBarIconFill(painter, ink, dimmedOpacity, QRectF(mid, 0, size.width() - mid, size.height()));
        break;
    }
    case MenuBarIconStyle::Slashed: {
        menuBarIconFill(painter, ink, dimmedOpacity);
        const QLineF slash(box.left() + 1, box.top(), box.right() - 1, box.bottom());
        painter.save();
        // Cut a gap through the letter, then draw the slash inside it.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, slashGap, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(slash);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(withAlpha(ink, 1), slashLine, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(slash);
        painter.restore();
        break;
    }
    }
}

QImage image(MenuBarStatus status, const QColor& ink, qreal devicePixelRatio) {
    QImage result((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    draw(painter, iconStyle(status), ink);
    return result;
}

QIcon icon(MenuBarStatus status, const QColor& ink) {
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap = QPixmap::fromImage(image(status, ink, ratio));
        pixmap.setDevicePixelRatio(1);  // both sizes as plain pixels, for trays that pick by size
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace qiv::MenuBarIcon
