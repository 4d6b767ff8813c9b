#include "CoreKit/BoundedText.h"

#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace qiv {

namespace {

constexpr char16_t boundedTextJoiner = u'\u200D';

// The first `room` units of an over-long character, ending on a whole code
// point and without a joiner left hanging.
qsizetype boundedTextInside(const QString& text, qsizetype start, qsizetype room) {
    qsizetype end = start + room;
    if (end > start && QChar::isHighSurrogate(text.at(end - 1).unicode())) --end;
    while (end > start && text.at(end - 1).unicode() == boundedTextJoiner) --end;
    return end;
}

// A code point that makes a colour font draw its part of a character: the
// presentation selector, the keycap, a tag of a flag, and the emoji and
// symbol blocks, which hold every code point Unicode 15 presents as emoji
// but the two medium squares (U+25FD, U+25FE), and where the ordinary fonts
// have no glyph.
bool boundedTextColoured(char32_t point) {
    return point == 0xFE0F || point == 0x20E3 || point == 0x25FD || point == 0x25FE ||
           (point >= 0x1F000 && point <= 0x1FAFF) || (point >= 0x2600 && point <= 0x27BF) ||
           (point >= 0x2300 && point <= 0x23FF) || (point >= 0x2B00 && point <= 0x2BFF) ||
           (point >= 0xE0020 && point <= 0xE007F);
}

// The end of the first code points of a character, within `room` units, that
// draw at most `glyphs` colour glyphs (as `colourGlyphs` counts them), ending
// on a whole code point and without a joiner left hanging.
qsizetype boundedTextColouredInside(const QString& text, qsizetype start, qsizetype room, qsizetype glyphs) {
    const qsizetype limit = start + room;
    qsizetype done = 0;
    bool coloured = false;
    qsizetype at = start;
    while (at < limit) {
        char32_t point = text.at(at).unicode();
        qsizetype next = at + 1;
        if (QChar::isHighSurrogate(point) && next < text.size() && text.at(next).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(text.at(at).unicode(), text.at(next).unicode());
            ++next;
        }
        if (next > limit) break;
        if (point == boundedTextJoiner) {
            if (coloured) ++done;
            coloured = false;
        } else {
            coloured = coloured || boundedTextColoured(point);
        }
        if (done + (coloured ? 1 : 0) > glyphs) break;
        at = next;
    }
    while (at > start && text.at(at - 1).unicode() == boundedTextJoiner) --at;
    return at;
}

std::size_t boundedTextReadable(const TextBound& bound) {
    return 4 * static_cast<std::size_t>(bound.units + 1);
}

}  // namespace

qsizetype colourGlyphs(QStringView character) {
    qsizetype glyphs = 0;
    bool coloured = false;
    for (qsizetype i = 0; i < character.size(); ++i) {
        char32_t point = character[i].unicode();
        if (QChar::isHighSurrogate(point) && i + 1 < character.size() && character[i + 1].isLowSurrogate()) {
            point = QChar::surrogateToUcs4(character[i].unicode(), character[i + 1].unicode());
            ++i;
        }
        // Each part of a joined chain is a glyph of its own.
        if (point == boundedTextJoiner) {
            if (coloured) ++glyphs;
            coloured = false;
            continue;
        }
        coloured = coloured || boundedTextColoured(point);
    }
    return glyphs + (coloured ? 1 : 0);
}

bool isPictograph(QStringView character) {
    return colourGlyphs(character) > 0;
}

BoundedText boundText(const QString& text, const TextBound& bound) {
    if (text.size() <= std::min({bound.characters, bound.units, bound.unitsPerCharacter, bound.pictographs})) {
        return {text, false};
    }
    // A boundary at a position depends on the units before it and the one
    // after it, so the first units + 1 decide every boundary within the bound.
    const QString head = text.left(bound.units + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    qsizetype kept = 0;
    qsizetype counted = 0;
    qsizetype pictographs = 0;
    while (kept < text.size()) {
        const qsizetype next = characters.toNextBoundary();
        if (next <= kept) break;
        if (counted == bound.characters) break;
        const qsizetype glyphs =
            colourGlyphs(QStringView(text).mid(kept, std::min(next - kept, bound.unitsPerCharacter)));
        if (glyphs > bound.pictographs - pictographs) {
            // A character that alone draws more than the whole bound (a chain
            // of more parts than it allows) is over-long too: it keeps its
            // first parts, up to what is left of the bound.
            if (glyphs > bound.pictographs) {
                const qsizetype room = std::min({next - kept, bound.unitsPerCharacter, bound.units - kept});
                kept = boundedTextColouredInside(text, kept, room, bound.pictographs - pictographs);
            }
            break;
        }
        if (next - kept > bound.unitsPerCharacter) {
            kept = boundedTextInside(text, kept, std::min(bound.unitsPerCharacter, bound.units - kept));
            break;
        }
        if (next > bound.units) break;
        kept = next;
        ++counted;
        pictographs += glyphs;
    }
    if (kept >= text.size()) return {text, false};
    return {text.left(kept), true};
}

QString boundedText(const QString& text, const TextBound& bound, const QString& cutNote) {
    BoundedText bounded = boundText(text, bound);
    if (bounded.cut) bounded.text += cutNote;
    return bounded.text;
}

std::string_view boundedTextSource(std::string_view raw, const TextBound& bound) {
    return raw.substr(0, std::min(raw.size(), boundedTextReadable(bound) + 1));
}

QString boundedText(std::string_view raw, std::string (*clean)(std::string_view), const TextBound& bound,
                    const QString& cutNote) {
    const std::size_t readable = boundedTextReadable(bound);
    std::size_t length = std::min(raw.size(), readable);
    // Not inside a character's bytes.
    while (length > 0 && length < raw.size() && (static_cast<unsigned char>(raw[length]) & 0xC0) == 0x80) --length;
    BoundedText bounded = boundText(QString::fromStdString(clean(raw.substr(0, length))), bound);
    if (bounded.cut || length < raw.size()) bounded.text += cutNote;
    return bounded.text;
}

}  // namespace qiv
