#include "DesignKit/Painting/QivShadowPainter.h"

#include <QtCore/QCache>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qiv {

namespace {

// A Gaussian of standard deviation sigma reaches about three sigmas out.
qreal reachOf(const QivShadowLayer& layer) { return std::ceil(3 * layer.blur / 2); }

std::vector<const QivShadowLayer*> outerLayers(const QivShadowStyle& style) {
    std::vector<const QivShadowLayer*> layers;
    for (const QivShadowLayer& layer : style.layers) {
        if (!layer.inner) layers.push_back(&layer);
    }
    return layers;
}

// One pass of a box blur over an 8-bit alpha plane, along rows or columns.
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool rows) {
    if (radius <= 0) return;
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    std::vector<float> line(length);
    const float scale = 1.0F / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& { return rows ? plane[l * width + i] : plane[i * width + l]; };
        for (int i = 0; i < length; ++i) line[i] = at(i);
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[out];
            if (in < length) sum += line[in];
        }
    }
}

// Three box blurs approximate a Gaussian of the given standard deviation.
void gaussianBlur(std::vector<float>& plane, int width, int height, qreal sigma) {
    if (sigma <= 0) return;
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const qreal m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    for (int pass = 0; pass < 3; ++pass) {
        const int size = pass < m ? lower : upper;
        const int radius = (size - 1) / 2;
        boxBlur(plane, width, height, radius, true);
        boxBlur(plane, width, height, radius, false);
    }
}

QString cacheKey(const QPainterPath& shape, const QivShadowStyle& style, qreal ratio) {
    QString key = QString::number(qHash(style)) + QLatin1Char('@') + QString::number(ratio);
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        key += QStringLiteral(";%1,%2,%3").arg(int(e.type)).arg(e.x).arg(e.y);
    }
    return key;
}

}  // namespace

QMarginsF QivShadowPainter::margins(const QivShadowStyle& style) {
    QMarginsF margins;
    // Each layer is cast by everything before it, so the reaches add up.
    for (const QivShadowLayer* layer : outerLayers(style)) {
        const qreal reach = reachOf(*layer);
        margins.setLeft(margins.left() + std::max<qreal>(0, reach - layer->x));
        margins.setRight(margins.right() + std::max<qreal>(0, reach + layer->x));
        margins.setTop(margins.top() + std::max<qreal>(0, reach - layer->y));
        margins.setBottom(margins.bottom() + std::max<qreal>(0, reach + layer->y));
    }
    return margins;
}

QivShadowPainter::Rendered QivShadowPainter::render(const QPainterPath& shape, const QivShadowStyle& style,
                                                    qreal devicePixelRatio) {
    const std::vector<const QivShadowLayer*> layers = outerLayers(style);
    if (layers.empty() || shape.isEmpty()) return {};
    const QRectF area = shape.boundingRect().marginsAdded(margins(style));
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    const QSize size(int(std::ceil((area.right() - origin.x()) * devicePixelRatio)),
                     int(std::ceil((area.bottom() - origin.y()) * devicePixelRatio)));

    // Everything is drawn in device pixels with the origin moved to the corner.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto painterOn = [&](QImage& target) {
        auto painter = std::make_unique<QPainter>(&target);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->scale(devicePixelRatio, devicePixelRatio);
        painter->translate(-origin);
        return painter;
    };
    // The content stands in as an opaque fill of the shape while layers cast.
    painterOn(image)->fillPath(shape, Qt::black);

    for (const QivShadowLayer* layer : layers) {
        std::vector<float> plane(size_t(size.width()) * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) plane[size_t(y) * size.width() + x] = float(qAlpha(row[x]));
        }
        gaussianBlur(plane, size.width(), size.height(), layer->blur / 2 * devicePixelRatio);
        QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
        const QColor colour = layer->color.color();
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const float coverage = plane[size_t(y) * size.width() + x] / 255.0F;
                const int alpha = std::clamp(int(std::lround(coverage * colour.alpha())), 0, 255);
                row[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
            }
        }
        // The new shadow goes below what is already there, at its offset.
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.drawImage(QPointF(layer->x * devicePixelRatio, layer->y * devicePixelRatio), shadow);
    }

    // Leave the shape itself for the content.
    auto clear = painterOn(image);
    clear->setCompositionMode(QPainter::CompositionMode_Clear);
    clear->fillPath(shape, Qt::black);
    clear.reset();
    return {image, origin};
}

void QivShadowPainter::paint(QPainter& painter, const QPainterPath& shape, const QivShadowStyle& style) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    static QCache<QString, Rendered> cache(64);
    const QString key = cacheKey(shape, style, ratio);
    Rendered* rendered = cache.object(key);
    if (!rendered) {
        rendered = new Rendered(render(shape, style, ratio));
        cache.insert(key, rendered);
    }
    if (rendered->image.isNull()) return;
    QImage image = rendered->image;
    image.setDevicePixelRatio(ratio);
    painter.drawImage(rendered->origin, image);
}

}  // namespace qiv
