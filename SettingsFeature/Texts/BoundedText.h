#pragma once

#include <QtCore/QString>

namespace qiv {

// How much of a text from the server is shown. Characters are user-perceived
// ones (grapheme clusters); since one of them may join any number of code
// points (a combining mark flood, emoji chained by zero-width joiners), the
// text's UTF-16 length and each character's length are bounded too: what is
// kept is what one layout of the text can afford.
struct TextBound {
    qsizetype characters = 0;
    qsizetype units = 0;
    // Longer than any character a person writes (a family emoji with skin tones
    // is 19 units); a longer one keeps its first code points up to this many.
    qsizetype unitsPerCharacter = 32;
};

struct BoundedText {
    QString text;
    bool cut = false;
};

// The text within the bound: whole when it fits, else cut at the end of a
// character (or, inside an over-long character, of a code point: never inside
// a surrogate pair, never after a dangling joiner). Reads at most the first
// `units + 1` units of the text, whatever its length.
BoundedText boundText(const QString& text, const TextBound& bound);

// The same, with `cutNote` appended when the text was cut.
QString boundedText(const QString& text, const TextBound& bound, const QString& cutNote);

}  // namespace qiv
