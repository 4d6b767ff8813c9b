#pragma once

#include <QtCore/QString>

#include <limits>
#include <string>
#include <string_view>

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
    // Glyphs of the colour emoji font (as `colourGlyphs` counts them) cost a
    // look-up each to lay out, hundreds of times a letter's cost: the length
    // bounds alone would let one text cost seconds.
    qsizetype pictographs = std::numeric_limits<qsizetype>::max();
};

// What one message of a conversation keeps (an answer of the support chat, a
// message of a support ticket): a long answer's worth of characters, room in
// units for as many of one code point each, and what one layout can afford of
// pictographs (some 0.1 s).
inline constexpr TextBound conversationMessageBound{.characters = 6000, .units = 12000, .pictographs = 400};

// What a name a peer chose keeps (a device, a node or server, a ticket's
// title): more than the widest row shows of its narrowest characters.
inline constexpr TextBound nameBound{.characters = 200, .units = 400, .pictographs = 24};

struct BoundedText {
    QString text;
    bool cut = false;
};

// The text within the bound: whole when it fits, else cut at the end of a
// character (or, inside an over-long character, of a code point: never inside
// a surrogate pair, never after a dangling joiner). A character is over-long
// when it is longer than `unitsPerCharacter` or draws more colour glyphs than
// `pictographs` on its own. Reads at most the first `units + 1` units of the
// text, whatever its length.
BoundedText boundText(const QString& text, const TextBound& bound);

// How many glyphs a colour emoji font draws for one character (a grapheme
// cluster): one for each part of it, between zero-width joiners, that holds
// a code point presented as emoji (Emoji_Presentation), the presentation
// selector U+FE0F, the keycap U+20E3, a flag's tag, or a symbol of the emoji
// blocks; zero for a character of the ordinary fonts. Every bound on colour
// glyphs counts with it.
qsizetype colourGlyphs(QStringView character);

// Whether the character (a grapheme cluster) draws any colour glyph.
bool isPictograph(QStringView character);

// The same, with `cutNote` appended when the text was cut.
QString boundedText(const QString& text, const TextBound& bound, const QString& cutNote);

// A peer's UTF-8 text cleaned by `clean` (which only drops characters or
// merges white space) and kept within `bound`, with `cutNote` appended when
// cut. No UTF-16 unit takes more than four bytes, so only the raw text's first
// 4 × (units + 1) bytes are read, whatever its length; a longer text counts as cut.
QString boundedText(std::string_view raw, std::string (*clean)(std::string_view), const TextBound& bound,
                    const QString& cutNote);

// What that reads of a raw text: its first 4 × (units + 1) bytes, and one byte
// more when it is longer, so the text still counts as cut. Holding only this
// of a peer's text shows the same, and costs the same to copy, whatever its length.
std::string_view boundedTextSource(std::string_view raw, const TextBound& bound);

}  // namespace qiv
