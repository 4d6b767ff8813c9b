#include "ShellFeature/Views/Tray/TrayIcon.h"

#include "DesignKit/Painting/QivPathCommandShape.h"
#include "DesignKit/Views/QivBrandMark.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPixmap>
#include <QtGui/QTransform>

#include <cmath>
#include <optional>

namespace qiv::TrayIcon {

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

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// The letter widened by the edge on every side, counters included.
const QPainterPath& menuBarIconBase() {
    static const QPainterPath base = [] {
        QPainterPathStroker stroker;
        stroker.setWidth(2 * edgeWidth);
        stroker.setJoinStyle(Qt::RoundJoin);
        return stroker.createStroke(glyph()).united(glyph());
    }();
    return base;
}

void menuBarIconFill(QPainter& painter, double alpha, std::optional<QRectF> clip = std::nullopt) {
    painter.save();
    if (clip) painter.setClipRect(*clip);
    painter.fillPath(menuBarIconBase(), edge);
    painter.fillPath(glyph(), withAlpha(ink, alpha));
    painter.restore();
}

}  // namespace

const QPainterPath& glyph() {
    static const QPainterPath placed = placedLetter();
    return placed;
}

QColor letterColor(double alpha) {
    const auto mix = [alpha](int base, int over) { return int(std::lround(base + (over - base) * alpha)); };
    return QColor(mix(edge.red(), ink.red()), mix(edge.green(), ink.green()), mix(edge.blue(), ink.blue()));
}

void draw(QPainter& painter, TrayIconStyle style) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = glyph().boundingRect();
    switch (style) {
        case TrayIconStyle::Dimmed: menuBarIconFill(painter, dimmedOpacity); break;
        case TrayIconStyle::Filled: menuBarIconFill(painter, 1); break;
        case TrayIconStyle::HalfFilled: {
            const double mid = box.center().x();
            menuBarIconFill(painter, 1, QRectF(0, 0, mid, size.height()));
            menuBarIconFill(painter, dimmedOpacity, QRectF(mid, 0, size.width() - mid, size.height()));
            break;
        }
        case TrayIconStyle::Slashed: {
            menuBarIconFill(painter, dimmedOpacity);
            const QLineF slash(box.left() + 1, box.top(), box.right() - 1, box.bottom());
            painter.save();
            // A dark band through the letter, the ink's line inside it.
            painter.setPen(QPen(edge, slashGap, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(slash);
            painter.setPen(QPen(ink, slashLine, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(slash);
            painter.restore();
            break;
        }
    }
}

QImage image(TrayStatus status, qreal devicePixelRatio) {
    QImage result((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    draw(painter, iconStyle(status));
    return result;
}

QIcon icon(TrayStatus status) {
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap = QPixmap::fromImage(image(status, ratio));
        pixmap.setDevicePixelRatio(1);  // both sizes as plain pixels, for trays that pick by size
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace qiv::TrayIcon
