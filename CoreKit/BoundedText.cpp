#include "CoreKit/BoundedText.h"

#include <QtCore/QTextBoundaryFinder>

#include <algorithm>
#include <iterator>
#include <utility>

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

// Emoji_Presentation (Unicode 15.0, as ICU 72 gives it): drawn in colour
// without a selector. Sorted, closed ranges.
constexpr std::pair<char32_t, char32_t> boundedTextPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8},
    {0x1FAF0, 0x1FAF8},
};

bool boundedTextPresented(char32_t point) {
    const auto* end = std::end(boundedTextPresentation);
    const auto* found = std::lower_bound(std::begin(boundedTextPresentation), end, point,
                                         [](const auto& range, char32_t at) { return range.second < at; });
    return found != end && found->first <= point;
}

// A code point that makes a colour font draw its part of a character: one
// presented as emoji, the presentation selector, the keycap, a tag of a
// flag, and (as the font's own coverage, beyond the property) the emoji and
// symbol blocks, where the ordinary fonts have no glyph.
bool boundedTextColoured(char32_t point) {
    return point == 0xFE0F || point == 0x20E3 || boundedTextPresented(point) || (point >= 0x1F000 && point <= 0x1FAFF) ||
           (point >= 0x2600 && point <= 0x27BF) || (point >= 0x2300 && point <= 0x23FF) ||
           (point >= 0x2B00 && point <= 0x2BFF) || (point >= 0xE0020 && point <= 0xE007F);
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
        if (glyphs > bound.pictographs - pictographs) break;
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

QString boundedText(std::string_view raw, std::string (*clean)(std::string_view), const TextBound& bound,
                    const QString& cutNote) {
    const std::size_t readable = 4 * static_cast<std::size_t>(bound.units + 1);
    std::size_t length = std::min(raw.size(), readable);
    // Not inside a character's bytes.
    while (length > 0 && length < raw.size() && (static_cast<unsigned char>(raw[length]) & 0xC0) == 0x80) --length;
    BoundedText bounded = boundText(QString::fromStdString(clean(raw.substr(0, length))), bound);
    if (bounded.cut || length < raw.size()) bounded.text += cutNote;
    return bounded.text;
}

}  // namespace qiv
