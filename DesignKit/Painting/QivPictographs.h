#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

class QPainter;

namespace qiv {

// Colour emoji, each measured and drawn once and then taken from a cache of
// bounded size. The colour font's glyphs are compressed images that the font
// engine decodes again at every shaping and every draw (some 0.1 ms a glyph),
// and nothing of that is kept between two layouts: a row of a dozen emoji
// cost milliseconds each time it came into sight. Here a character (a
// grapheme cluster) is shaped alone, once per font, and drawn once per font,
// pen colour and pixel ratio into an image that the next row reuses; the
// least recently used go first. Main thread.
class QivPictographs {
public:
    struct Metrics {
        qreal advance = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };

    // The room the character takes in `font`, shaped on the first ask.
    static Metrics metrics(QStringView character, const QFont& font);
    // Draws the character with its baseline's start at `baseline`.
    static void draw(QPainter& painter, QPointF baseline, QStringView character, const QFont& font);

    // How many characters were shaped or drawn anew since the start.
    static int shapings();
    // The bytes the cached images hold now, and the most they may hold.
    static qsizetype imageBytes();
    static constexpr qsizetype imageBound = 8 << 20;
    // The most characters whose metrics are kept.
    static constexpr qsizetype metricsBound = 4096;
};

}  // namespace qiv
