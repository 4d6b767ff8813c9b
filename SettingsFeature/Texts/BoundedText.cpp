#include "SettingsFeature/Texts/BoundedText.h"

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

}  // namespace

BoundedText boundText(const QString& text, const TextBound& bound) {
    if (text.size() <= std::min({bound.characters, bound.units, bound.unitsPerCharacter})) return {text, false};
    // A boundary at a position depends on the units before it and the one
    // after it, so the first units + 1 decide every boundary within the bound.
    const QString head = text.left(bound.units + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    qsizetype kept = 0;
    qsizetype counted = 0;
    while (kept < text.size()) {
        const qsizetype next = characters.toNextBoundary();
        if (next <= kept) break;
        if (counted == bound.characters) break;
        if (next - kept > bound.unitsPerCharacter) {
            kept = boundedTextInside(text, kept, std::min(bound.unitsPerCharacter, bound.units - kept));
            break;
        }
        if (next > bound.units) break;
        kept = next;
        ++counted;
    }
    if (kept >= text.size()) return {text, false};
    return {text.left(kept), true};
}

QString boundedText(const QString& text, const TextBound& bound, const QString& cutNote) {
    BoundedText bounded = boundText(text, bound);
    if (bounded.cut) bounded.text += cutNote;
    return bounded.text;
}

}  // namespace qiv
