#include "DesignKit/Painting/QivPictographs.h"

#include <QtCore/QCache>
#include <QtCore/QSet>
#include <QtGui/QGlyphRun>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace qiv {

namespace {

// Room around the drawn character for a glyph that leans past its advance.
constexpr int pictographPad = 2;

struct PictographImage {
    QImage image;
    qreal ascent = 0;
};

// A character as shaped: its room, and its glyphs placed from its baseline's start.
struct PictographShape {
    QivPictographs::Metrics metrics;
    QList<QGlyphRun> runs;
};

struct PictographCaches {
    QCache<QString, PictographShape> shapes{int(QivPictographs::metricsBound)};
    QCache<QString, PictographImage> images{int(QivPictographs::imageBound)};
    int shapings = 0;
    int drawings = 0;
};

PictographCaches& pictographCaches() {
    static PictographCaches caches;
    return caches;
}

QString pictographKey(QStringView character, const QFont& font) {
    return font.key() + QChar(0x1F) + character.toString();
}

// The characters not shaped yet, shaped in one layout, a line each (a line
// separator between two keeps each a character of its own), and kept.
void pictographShapeAll(const QList<QStringView>& characters, const QFont& font) {
    PictographCaches& caches = pictographCaches();
    QString text;
    QStringList keys;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    QSet<QString> asked;
    for (const QStringView character : characters) {
        QString key = pictographKey(character, font);
        if (character.isEmpty() || caches.shapes.contains(key) || asked.contains(key)) continue;
        asked.insert(key);
        if (!text.isEmpty()) text += QChar(QChar::LineSeparator);
        spans.emplace_back(text.size(), character.size());
        text += character;
        keys.push_back(std::move(key));
    }
    if (spans.empty()) return;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(1e6);
    layout.endLayout();
    caches.shapings += int(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [start, length] = spans[i];
        auto shape = std::make_unique<PictographShape>();
        const QTextLine line = layout.lineForTextPosition(int(start));
        if (line.isValid()) {
            const qreal left = line.cursorToX(int(start));
            shape->metrics = {line.cursorToX(int(start + length)) - left, line.ascent(), line.descent()};
            const QPointF origin(left, line.y() + line.ascent());
            for (QGlyphRun run : layout.glyphRuns(int(start), int(length))) {
                QList<QPointF> positions = run.positions();
                for (QPointF& position : positions) position -= origin;
                run.setPositions(positions);
                shape->runs.push_back(std::move(run));
            }
        }
        caches.shapes.insert(keys[qsizetype(i)], shape.release());
    }
}

// The character as shaped in `font`, shaped now when it is not kept.
const PictographShape& pictographShape(QStringView character, const QFont& font) {
    static const PictographShape none;
    PictographCaches& caches = pictographCaches();
    const QString key = pictographKey(character, font);
    if (const PictographShape* known = caches.shapes.object(key)) return *known;
    pictographShapeAll({character}, font);
    const PictographShape* made = caches.shapes.object(key);
    return made ? *made : none;
}

void pictographDrawShape(QPainter& painter, QPointF baseline, const PictographShape& shape) {
    for (const QGlyphRun& run : shape.runs) painter.drawGlyphRun(baseline, run);
}

}  // namespace

void QivPictographs::measureAll(const QList<QStringView>& characters, const QFont& font) {
    pictographShapeAll(characters, font);
}

QivPictographs::Metrics QivPictographs::metrics(QStringView character, const QFont& font) {
    return pictographShape(character, font).metrics;
}

void QivPictographs::draw(QPainter& painter, QPointF baseline, QStringView character, const QFont& font) {
    PictographCaches& caches = pictographCaches();
    const QColor pen = painter.pen().color();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = pictographKey(character, font) + QChar(0x1F) + QString::number(pen.rgba(), 16) + QChar(0x1F) +
                        QString::number(ratio);
    const PictographImage* drawn = caches.images.object(key);
    if (!drawn) {
        // Drawn from the glyphs its measuring shaped: a character is shaped once, not again for its picture.
        const PictographShape shape = pictographShape(character, font);
        auto made = std::make_unique<PictographImage>();
        ++caches.drawings;
        if (!shape.runs.isEmpty()) {
            const Metrics& room = shape.metrics;
            const QSizeF size(std::ceil(room.advance) + 2 * pictographPad, std::ceil(room.ascent + room.descent));
            QImage image((size * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter onImage(&image);
            onImage.setPen(pen);
            pictographDrawShape(onImage, QPointF(pictographPad, room.ascent), shape);
            onImage.end();
            made->image = std::move(image);
            made->ascent = room.ascent;
        }
        const qsizetype bytes = std::max<qsizetype>(1, made->image.sizeInBytes());
        drawn = made.get();
        // Too big for the cache (it never is at a text's sizes): drawn once, not kept.
        if (!caches.images.insert(key, made.release(), bytes)) {
            painter.save();
            painter.setFont(font);
            pictographDrawShape(painter, baseline, shape);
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

int QivPictographs::drawings() {
    return pictographCaches().drawings;
}

qsizetype QivPictographs::imageBytes() {
    return pictographCaches().images.totalCost();
}

}  // namespace qiv
