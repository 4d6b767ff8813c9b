#include "DesignKit/Painting/QivShadowPainter.h"

#include <QtCore/QCache>
#include <QtCore/QDataStream>
#include <QtCore/QIODevice>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace qiv {

namespace {

// A shape with no straight run (a huge circle) is rendered at a lower
// resolution above this many pixels and drawn scaled up: a shadow is blurred
// anyway, and its memory stays bounded.
constexpr qint64 largestRenderPixels = qint64(2) << 20;

// A Gaussian of standard deviation sigma reaches about three sigmas out.
qreal reachOf(const QivShadowLayer& layer) {
    return std::ceil(3 * layer.blur / 2);
}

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

// The radii of the three box blurs that approximate a Gaussian of the given
// standard deviation.
std::array<int, 3> boxRadii(qreal sigma) {
    if (sigma <= 0) return {};
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const qreal m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::array<int, 3> radii{};
    for (int pass = 0; pass < 3; ++pass) radii[pass] = ((pass < m ? lower : upper) - 1) / 2;
    return radii;
}

void gaussianBlur(std::vector<float>& plane, int width, int height, qreal sigma) {
    for (const int radius : boxRadii(sigma)) {
        boxBlur(plane, width, height, radius, true);
        boxBlur(plane, width, height, radius, false);
    }
}

qreal along(QPointF point, Qt::Orientation axis) {
    return axis == Qt::Horizontal ? point.x() : point.y();
}
qreal across(QPointF point, Qt::Orientation axis) {
    return axis == Qt::Horizontal ? point.y() : point.x();
}

// The open stretches along `axis` over which the shape stays the same: every
// edge that crosses them is a straight line along the axis (a card's top and
// bottom between its corners).
std::vector<std::pair<qreal, qreal>> straightStretches(const QPainterPath& shape, Qt::Orientation axis) {
    struct Edge {
        qreal low;
        qreal high;
        bool straightAlong;
    };
    std::vector<Edge> edges;
    std::vector<qreal> stops;
    const auto addEdge = [&](std::initializer_list<QPointF> points) {
        qreal low = along(*points.begin(), axis);
        qreal high = low;
        for (const QPointF& p : points) {
            low = std::min(low, along(p, axis));
            high = std::max(high, along(p, axis));
        }
        const bool line = points.size() == 2;
        edges.push_back({low, high, line && across(*points.begin(), axis) == across(*(points.end() - 1), axis)});
    };
    // Subpaths are filled closed, so each closes back to its start.
    QPointF start;
    QPointF last;
    bool open = false;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        stops.push_back(along(e, axis));
        if (e.isMoveTo()) {
            if (open) addEdge({last, start});
            start = last = e;
            open = true;
        } else if (e.isLineTo()) {
            addEdge({last, e});
            last = e;
        } else if (e.isCurveTo() && i + 2 < shape.elementCount()) {
            const QPointF c2 = shape.elementAt(i + 1);
            const QPointF end = shape.elementAt(i + 2);
            stops.push_back(along(c2, axis));
            stops.push_back(along(end, axis));
            addEdge({last, e, c2, end});
            last = end;
            i += 2;
        }
    }
    if (open) addEdge({last, start});

    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    std::vector<std::pair<qreal, qreal>> stretches;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const qreal low = stops[i];
        const qreal high = stops[i + 1];
        const bool straight = std::none_of(edges.begin(), edges.end(), [&](const Edge& edge) {
            return !edge.straightAlong && edge.low < high && edge.high > low;
        });
        if (!straight) continue;
        if (!stretches.empty() && stretches.back().second == low) {
            stretches.back().second = high;
        } else {
            stretches.emplace_back(low, high);
        }
    }
    return stretches;
}

// Whether a straight edge runs across an axis strictly inside the shape's
// extent along it: a step, a notch or a hole. The stretches on either side of
// such an edge differ though nothing between them curves, so the shape is
// rendered whole rather than in stretched pieces.
bool steppedAlong(const QPainterPath& shape, Qt::Orientation axis) {
    const QRectF bounds = shape.boundingRect();
    const qreal low = axis == Qt::Horizontal ? bounds.left() : bounds.top();
    const qreal high = axis == Qt::Horizontal ? bounds.right() : bounds.bottom();
    const auto inside = [&](QPointF from, QPointF to) {
        const qreal at = along(from, axis);
        return at == along(to, axis) && across(from, axis) != across(to, axis) && at > low && at < high;
    };
    QPointF start;
    QPointF last;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0 && inside(last, start)) return true;
            start = last = e;
        } else if (e.isLineTo()) {
            if (inside(last, e)) return true;
            last = e;
        } else if (e.isCurveTo() && i + 2 < shape.elementCount()) {
            last = shape.elementAt(i + 2);
            i += 2;
        }
    }
    return shape.elementCount() > 0 && inside(last, start);
}

// Where a shape's shadow is the same from one pixel to the next, the pixel
// at `column` of the whole image stands for it and the `removed` after it.
struct Cut {
    int column;
    int removed;
    qreal threshold;  // in the shape's coordinates: what lies beyond moves back
};

// How many pixels a shadow's value at one pixel depends on either way along
// an axis: the edge's antialiasing, each layer's blur passes and offset.
int dependenceOf(const std::vector<const QivShadowLayer*>& layers, qreal ratio, Qt::Orientation axis) {
    int pixels = 2;
    for (const QivShadowLayer* layer : layers) {
        for (const int radius : boxRadii(layer->blur / 2 * ratio)) pixels += radius;
        pixels += int(std::ceil(std::abs(axis == Qt::Horizontal ? layer->x : layer->y) * ratio)) + 1;
    }
    return pixels;
}

// How the whole shadow image maps onto the small one that is rendered.
struct Layout {
    qreal ratio = 1;
    QPointF origin;
    QSize whole;
    std::vector<Cut> cuts[2];  // horizontal, vertical

    const std::vector<Cut>& cutsAlong(Qt::Orientation axis) const { return cuts[axis == Qt::Horizontal ? 0 : 1]; }
    std::vector<Cut>& cutsAlong(Qt::Orientation axis) { return cuts[axis == Qt::Horizontal ? 0 : 1]; }

    QSize rendered() const {
        QSize size = whole;
        for (const Cut& cut : cuts[0]) size.rwidth() -= cut.removed;
        for (const Cut& cut : cuts[1]) size.rheight() -= cut.removed;
        return size;
    }
};

Layout layoutOf(const QPainterPath& shape, const std::vector<const QivShadowLayer*>& layers, const QMarginsF& reach,
                qreal ratio, bool cut) {
    Layout layout;
    layout.ratio = ratio;
    const QRectF area = shape.boundingRect().marginsAdded(reach);
    layout.origin = QPointF(std::floor(area.left()), std::floor(area.top()));
    layout.whole = QSize(int(std::ceil((area.right() - layout.origin.x()) * ratio)),
                         int(std::ceil((area.bottom() - layout.origin.y()) * ratio)));
    if (!cut) return layout;
    for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical}) {
        const int dependence = dependenceOf(layers, ratio, axis);
        const qreal origin = along(layout.origin, axis);
        for (const auto& [low, high] : straightStretches(shape, axis)) {
            // Pixels far enough inside the stretch all look the same.
            const int first = int(std::ceil((low - origin) * ratio)) + dependence;
            const int end = int(std::floor((high - origin) * ratio)) - dependence;
            if (end - first >= 2) layout.cutsAlong(axis).push_back({first, end - first - 1, (low + high) / 2});
        }
    }
    return layout;
}

// The shape with the stretches taken out, moved to the rendered image's origin.
QPainterPath reducedShape(const QPainterPath& shape, const Layout& layout) {
    QPainterPath reduced = shape;
    for (int i = 0; i < reduced.elementCount(); ++i) {
        QPointF p = reduced.elementAt(i);
        QPointF moved = p - layout.origin;
        for (const Cut& cut : layout.cuts[0]) {
            if (p.x() > cut.threshold) moved.rx() -= cut.removed / layout.ratio;
        }
        for (const Cut& cut : layout.cuts[1]) {
            if (p.y() > cut.threshold) moved.ry() -= cut.removed / layout.ratio;
        }
        // Rounded so that a card at another width gives the very same shape.
        reduced.setElementPositionAt(i, std::round(moved.x() * 1024) / 1024, std::round(moved.y() * 1024) / 1024);
    }
    return reduced;
}

// The shadows of `shape` into an image of `size` device pixels whose corner
// is at `origin` in the shape's coordinates.
QImage renderImage(const QPainterPath& shape, const std::vector<const QivShadowLayer*>& layers, qreal ratio,
                   QPointF origin, QSize size) {
    // Everything is drawn in device pixels with the origin moved to the corner.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto painterOn = [&](QImage& target) {
        auto painter = std::make_unique<QPainter>(&target);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->scale(ratio, ratio);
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
        gaussianBlur(plane, size.width(), size.height(), layer->blur / 2 * ratio);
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
        painter.drawImage(QPointF(layer->x * ratio, layer->y * ratio), shadow);
    }

    // Leave the shape itself for the content.
    auto clear = painterOn(image);
    clear->setCompositionMode(QPainter::CompositionMode_Clear);
    clear->fillPath(shape, Qt::black);
    clear.reset();
    return image;
}

// A stretch of the whole image along one axis, drawn from the rendered one:
// copied as it is, or one rendered pixel spread over its length.
struct Run {
    int source;
    int target;
    int length;
    bool spread;
};

std::vector<Run> runsOf(int whole, const std::vector<Cut>& cuts) {
    std::vector<Run> runs;
    int source = 0;
    int target = 0;
    for (const Cut& cut : cuts) {
        if (cut.column > target) runs.push_back({source, target, cut.column - target, false});
        source += cut.column - target;
        runs.push_back({source, cut.column, cut.removed + 1, true});
        source += 1;
        target = cut.column + cut.removed + 1;
    }
    if (whole > target) runs.push_back({source, target, whole - target, false});
    return runs;
}

// Everything the rendered image depends on, exactly.
QByteArray cacheKey(const QPainterPath& reduced, const std::vector<const QivShadowLayer*>& layers, qreal ratio,
                    QSize size) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << ratio << size << int(reduced.fillRule());
    for (const QivShadowLayer* layer : layers) out << layer->x << layer->y << layer->blur << layer->color.rgba;
    for (int i = 0; i < reduced.elementCount(); ++i) {
        const QPainterPath::Element e = reduced.elementAt(i);
        out << int(e.type) << e.x << e.y;
    }
    return key;
}

QCache<QByteArray, QImage>& cache() {
    static QCache<QByteArray, QImage> images(QivShadowPainter::cacheBoundBytes);
    return images;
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
    const Layout layout = layoutOf(shape, layers, margins(style), devicePixelRatio, false);
    return {renderImage(shape, layers, devicePixelRatio, layout.origin, layout.whole), layout.origin};
}

void QivShadowPainter::paint(QPainter& painter, const QPainterPath& shape, const QivShadowStyle& style) {
    const std::vector<const QivShadowLayer*> layers = outerLayers(style);
    if (layers.empty() || shape.isEmpty()) return;
    const qreal deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QMarginsF reach = margins(style);
    const bool cuttable = !steppedAlong(shape, Qt::Horizontal) && !steppedAlong(shape, Qt::Vertical);
    Layout layout = layoutOf(shape, layers, reach, deviceRatio, cuttable);
    const QSize wanted = layout.rendered();
    if (qint64(wanted.width()) * wanted.height() > largestRenderPixels) {
        const qreal scale = std::sqrt(qreal(largestRenderPixels) / (qreal(wanted.width()) * wanted.height()));
        layout = layoutOf(shape, layers, reach, deviceRatio * scale * 0.99, cuttable);
    }
    const QSize size = layout.rendered();
    if (size.isEmpty()) return;

    const QPainterPath reduced = reducedShape(shape, layout);
    const QByteArray key = cacheKey(reduced, layers, layout.ratio, size);
    QImage image;
    if (const QImage* cached = cache().object(key)) {
        image = *cached;
    } else {
        image = renderImage(reduced, layers, layout.ratio, QPointF(), size);
        cache().insert(key, new QImage(image), image.sizeInBytes());
    }

    const std::vector<Run> columns = runsOf(layout.whole.width(), layout.cuts[0]);
    const std::vector<Run> rows = runsOf(layout.whole.height(), layout.cuts[1]);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Pieces meet edge to edge on the device's pixels, placed where the whole
    // image would be; a lower resolution is drawn smoothly scaled up.
    QPointF corner = layout.origin;
    qreal scale = layout.ratio;
    const QTransform device = painter.deviceTransform();
    if (layout.ratio != deviceRatio) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (device.type() <= QTransform::TxScale && qFuzzyCompare(device.m11(), deviceRatio) &&
            qFuzzyCompare(device.m22(), deviceRatio)) {
            const QPointF mapped = device.map(layout.origin);
            const QPointF pixel(qRound(mapped.x()), qRound(mapped.y()));
            const QTransform world = painter.worldTransform();
            painter.setWorldTransform(QTransform::fromScale(1 / deviceRatio, 1 / deviceRatio));
            const QTransform unscaled = painter.deviceTransform();
            if (unscaled.type() <= QTransform::TxTranslate) {
                const QPointF at = unscaled.inverted().map(pixel);
                corner = QPointF(qRound(at.x()), qRound(at.y()));
                scale = 1;
            } else {
                painter.setWorldTransform(world);
            }
        }
    }
    for (const Run& row : rows) {
        for (const Run& column : columns) {
            // The shape's inside is clear.
            if (row.spread && column.spread && qAlpha(image.pixel(column.source, row.source)) == 0) continue;
            const QRectF source(column.source, row.source, column.spread ? 1 : column.length,
                                row.spread ? 1 : row.length);
            const QRectF target(corner + QPointF(column.target, row.target) / scale,
                                QSizeF(column.length, row.length) / scale);
            painter.drawImage(target, image, source);
        }
    }
    painter.restore();
}

QivShadowPainter::CacheUse QivShadowPainter::cacheUse() {
    return {cache().size(), cache().totalCost()};
}

void QivShadowPainter::clearCache() {
    cache().clear();
}

}  // namespace qiv
