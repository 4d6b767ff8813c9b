#pragma once

#include <QtCore/QList>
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
// grapheme cluster) is shaped once per font, the characters a text lacks all
// in one layout, and drawn from the glyphs so shaped once per font, pen
// colour and pixel ratio into an image that the next row reuses; the least
// recently used go first. Main thread.
class QivPictographs {
public:
    struct Metrics {
        qreal advance = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };

    // Shapes those of the characters not yet known in `font`, all in one layout.
    static void measureAll(const QList<QStringView>& characters, const QFont& font);
    // The room the character takes in `font`, shaped on the first ask.
    static Metrics metrics(QStringView character, const QFont& font);
    // Draws the character with its baseline's start at `baseline`.
    static void draw(QPainter& painter, QPointF baseline, QStringView character, const QFont& font);

    // How many characters were shaped anew since the start (a character drawn
    // anew is shaped again only when its shape has left the cache).
    static int shapings();
    // How many characters were drawn anew into an image.
    static int drawings();
    // The bytes the cached images hold now, and the most they may hold.
    static qsizetype imageBytes();
    static constexpr qsizetype imageBound = 8 << 20;
    // The most characters whose shapes (metrics and glyphs) are kept.
    static constexpr qsizetype metricsBound = 4096;
};

}  // namespace qiv
