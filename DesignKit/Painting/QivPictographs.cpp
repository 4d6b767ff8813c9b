#include "DesignKit/Painting/QivPictographs.h"

#include <QtCore/QCache>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

#include <cmath>
#include <memory>

namespace qiv {

namespace {

// Room around the drawn character for a glyph that leans past its advance.
constexpr int pictographPad = 2;

struct PictographImage {
    QImage image;
    qreal ascent = 0;
};

struct PictographCaches {
    QCache<QString, QivPictographs::Metrics> metrics{int(QivPictographs::metricsBound)};
    QCache<QString, PictographImage> images{int(QivPictographs::imageBound)};
    int shapings = 0;
};

PictographCaches& pictographCaches() {
    static PictographCaches caches;
    return caches;
}

QString pictographKey(QStringView character, const QFont& font) {
    return font.key() + QChar(0x1F) + character.toString();
}

// The character shaped alone on one line.
std::unique_ptr<QTextLayout> pictographLayout(QStringView character, const QFont& font) {
    auto layout = std::make_unique<QTextLayout>(character.toString(), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout->endLayout();
    ++pictographCaches().shapings;
    return layout;
}

}  // namespace

QivPictographs::Metrics QivPictographs::metrics(QStringView character, const QFont& font) {
    PictographCaches& caches = pictographCaches();
    const QString key = pictographKey(character, font);
    if (const Metrics* known = caches.metrics.object(key)) return *known;
    const std::unique_ptr<QTextLayout> layout = pictographLayout(character, font);
    Metrics found;
    if (layout->lineCount() > 0) {
        const QTextLine line = layout->lineAt(0);
        found = {line.horizontalAdvance(), line.ascent(), line.descent()};
    }
    caches.metrics.insert(key, new Metrics(found));
    return found;
}

void QivPictographs::draw(QPainter& painter, QPointF baseline, QStringView character, const QFont& font) {
    PictographCaches& caches = pictographCaches();
    const QColor pen = painter.pen().color();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = pictographKey(character, font) + QChar(0x1F) + QString::number(pen.rgba(), 16) +
                        QChar(0x1F) + QString::number(ratio);
    const PictographImage* drawn = caches.images.object(key);
    if (!drawn) {
        const std::unique_ptr<QTextLayout> layout = pictographLayout(character, font);
        auto made = std::make_unique<PictographImage>();
        if (layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(0);
            const QSizeF size(std::ceil(line.horizontalAdvance()) + 2 * pictographPad,
                              std::ceil(line.ascent() + line.descent()));
            QImage image((size * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter onImage(&image);
            onImage.setPen(pen);
            layout->draw(&onImage, QPointF(pictographPad, 0));
            onImage.end();
            made->image = std::move(image);
            made->ascent = line.ascent();
        }
        const qsizetype bytes = std::max<qsizetype>(1, made->image.sizeInBytes());
        drawn = made.get();
        // Too big for the cache (it never is at a text's sizes): drawn once, not kept.
        if (!caches.images.insert(key, made.release(), bytes)) {
            drawn = nullptr;
            const std::unique_ptr<QTextLayout> again = pictographLayout(character, font);
            painter.save();
            painter.setFont(font);
            again->draw(&painter, baseline - QPointF(0, again->lineCount() ? again->lineAt(0).ascent() : 0));
            painter.restore();
            return;
        }
    }
    if (drawn->image.isNull()) return;
    painter.drawImage(baseline - QPointF(pictographPad, drawn->ascent), drawn->image);
}

int QivPictographs::shapings() {
    return pictographCaches().shapings;
}

qsizetype QivPictographs::imageBytes() {
    return pictographCaches().images.totalCost();
}

}  // namespace qiv
