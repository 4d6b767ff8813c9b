#include "CoreKit/BoundedText.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

// A small bound, so each row shows where the cut falls: five characters,
// twelve UTF-16 units, four units in one character.
TEST(BoundedText, CutsAtACharacterWithinEveryBoundAndNeverInsideACodePoint) {
    const TextBound bound{.characters = 5, .units = 12, .unitsPerCharacter = 4};
    const QString grin = QString::fromUtf8("😀");                  // one character, two units
    const QString thumbs = QString::fromUtf8("👍");                // the same
    const QString couple = QString::fromUtf8("👩\u200D❤\u200D👨");  // one character, seven units
    const QString joiner(QChar(u'\u200D'));
    const QString four = QStringLiteral("e\u0301\u0301\u0301");  // one character, four units
    const QString three = QStringLiteral("e\u0301\u0301");
    const QString tremolo = QString::fromUtf8("\U0001D167");  // a combining mark of two units
    const struct {
        const char* name;
        QString text;
        QString kept;
        bool cut;
    } rows[] = {
        {"empty", QString(), QString(), false},
        {"within", QStringLiteral("abcde"), QStringLiteral("abcde"), false},
        {"one character over", QStringLiteral("abcdef"), QStringLiteral("abcde"), true},
        {"astral characters within", grin.repeated(5), grin.repeated(5), false},
        {"astral characters over", grin.repeated(6), grin.repeated(5), true},
        // Three characters of eleven units, then an emoji across the unit
        // bound: it goes whole, and the cut says so.
        {"a surrogate pair across the unit bound", four + four + three + grin + QStringLiteral("x"),
         four + four + three, true},
        // Combining marks stay with their letter; one too many makes the
        // letter over-long, and it keeps its first four units.
        {"combining marks within", QStringLiteral("e\u0301\u0301\u0301b"), QStringLiteral("e\u0301\u0301\u0301b"),
         false},
        {"combining marks over", QStringLiteral("be\u0301\u0301\u0301\u0301\u0301"),
         QStringLiteral("be\u0301\u0301\u0301"), true},
        {"a huge character", QStringLiteral("a") + QString(1000000, QChar(u'\u0301')),
         QStringLiteral("a") + QString(3, QChar(u'\u0301')), true},
        // An over-long character is not cut inside a pair nor after a joiner.
        {"astral marks over", QStringLiteral("a") + tremolo.repeated(3), QStringLiteral("a") + tremolo, true},
        {"joined emoji", (thumbs + joiner).repeated(15000) + thumbs, thumbs, true},
        {"joined one-unit pictographs", (QStringLiteral("\u2708") + joiner).repeated(100),
         QStringLiteral("\u2708") + joiner + QStringLiteral("\u2708"), true},
        {"a long joined character after others", QStringLiteral("ab") + couple, QStringLiteral("ab") + couple.left(4),
         true},
        {"a lone surrogate counts as a character", QStringLiteral("ab") + QChar(0xD83D) + QStringLiteral("cdef"),
         QStringLiteral("ab") + QChar(0xD83D) + QStringLiteral("cd"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const BoundedText bounded = boundText(row.text, bound);
        EXPECT_EQ(bounded.text, row.kept);
        EXPECT_EQ(bounded.cut, row.cut);
        EXPECT_LE(bounded.text.size(), bound.units);
        EXPECT_TRUE(row.text.startsWith(bounded.text));
        EXPECT_EQ(boundedText(row.text, bound, QStringLiteral("…")),
                  row.kept + (row.cut ? QStringLiteral("…") : QString()));
    }
}

// Pictographs cost a glyph look-up each to lay out: a text keeps at most the
// bound's number of them, whatever else it holds, and other characters are
// not counted against it.
TEST(BoundedText, KeepsAtMostTheBoundsPictographs) {
    const TextBound bound{.characters = 100, .units = 200, .pictographs = 3};
    const QString grin = QString::fromUtf8("😀");
    const QString heart = QString::fromUtf8("❤\uFE0F");  // a one-unit symbol shown as emoji
    const QString flag = QString::fromUtf8("🇨🇳");        // two regional indicators, one character
    const QString family = QString::fromUtf8("👨\u200D👩\u200D👧");
    const struct {
        const char* name;
        QString text;
        QString kept;
        bool cut;
    } rows[] = {
        {"as many as the bound", grin.repeated(3), grin.repeated(3), false},
        {"one more", grin.repeated(4), grin.repeated(3), true},
        {"between letters", QStringLiteral("a") + grin + QStringLiteral("b") + grin + grin + QStringLiteral("c") + grin,
         QStringLiteral("a") + grin + QStringLiteral("b") + grin + grin + QStringLiteral("c"), true},
        {"symbols and flags count once each, a joined family once for each member", heart + flag + family + grin,
         heart + flag, true},
        {"letters and CJK are not pictographs", QString(100, QChar(u'字')), QString(100, QChar(u'字')), false},
        {"a short text past the bound", grin + grin + grin + grin, grin.repeated(3), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const BoundedText bounded = boundText(row.text, bound);
        EXPECT_EQ(bounded.text, row.kept);
        EXPECT_EQ(bounded.cut, row.cut);
    }
    EXPECT_TRUE(isPictograph(grin));
    EXPECT_TRUE(isPictograph(flag));
    EXPECT_FALSE(isPictograph(QStringLiteral("字")));
    EXPECT_FALSE(isPictograph(QStringLiteral("é")));
}

// What the colour font draws, one character at a time: a glyph for each part
// of a joined chain, and for a code point presented as emoji, the selector
// U+FE0F or a keycap, wherever it lies; none for letters, CJK, marks or a
// symbol drawn as text.
TEST(BoundedText, CountsTheGlyphsTheColourFontDraws) {
    const struct {
        const char* name;
        QString character;
        qsizetype glyphs;
    } rows[] = {
        {"a letter", QStringLiteral("a"), 0},
        {"a CJK character", QStringLiteral("字"), 0},
        {"e with a combining accent", QStringLiteral("é"), 0},
        {"a digit", QStringLiteral("1"), 0},
        {"a keycap without the selector", QStringLiteral("1⃣"), 1},
        {"a keycap with the selector", QStringLiteral("#️⃣"), 1},
        {"a text symbol made emoji by the selector", QStringLiteral("©️"), 1},
        {"a text symbol alone", QStringLiteral("©"), 0},
        {"white medium small square (one unit, emoji presentation)", QStringLiteral("◽"), 1},
        {"watch (one unit)", QStringLiteral("⌚"), 1},
        {"a grinning face", QString::fromUtf8("😀"), 1},
        {"with a skin tone", QString::fromUtf8("👍🏽"), 1},
        {"a flag of two regional indicators", QString::fromUtf8("🇨🇳"), 1},
        {"a family of three", QString::fromUtf8("👨‍👩‍👧"), 3},
        {"a chain of ten thumbs", (QString::fromUtf8("👍") + QChar(u'‍')).repeated(9) + QString::fromUtf8("👍"),
         10},
        {"a joiner between letters", QStringLiteral("a‍b"), 0},
        {"a rainbow flag (selector inside the chain)", QString::fromUtf8("🏳️‍🌈"), 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(colourGlyphs(row.character), row.glyphs);
        EXPECT_EQ(isPictograph(row.character), row.glyphs > 0);
    }
}

// Keycaps and joined chains count against the bound as the glyphs they draw.
TEST(BoundedText, KeycapsAndChainsCountAsTheirGlyphs) {
    const TextBound bound{.characters = 1000, .units = 2000, .pictographs = 10};
    const QString keycap = QStringLiteral("7⃣");
    const QString thumbs = QString::fromUtf8("👍");
    const QString joiner(QChar(u'\u200D'));
    const QString chain = (thumbs + joiner).repeated(4) + thumbs;
    const struct {
        const char* name;
        QString text;
        QString kept;
        bool cut;
    } rows[] = {
        {"ten keycaps", keycap.repeated(10), keycap.repeated(10), false},
        {"eleven keycaps", keycap.repeated(11), keycap.repeated(10), true},
        {"keycaps among digits", (QStringLiteral("12") + keycap).repeated(12), (QStringLiteral("12") + keycap).repeated(10) + QStringLiteral("12"), true},
        {"two chains of five", chain.repeated(2), chain.repeated(2), false},
        {"a third chain does not fit", chain.repeated(3), chain.repeated(2), true},
        {"a chain over the rest of the bound", keycap.repeated(8) + chain, keycap.repeated(8), true},
        // A chain of more parts than the whole bound could never be kept
        // whole: as an over-long character, it keeps the parts that fit.
        {"a chain over the whole bound", thumbs + (joiner + thumbs).repeated(11),
         thumbs + (joiner + thumbs).repeated(9), true},
        {"a chain over the whole bound after others", keycap.repeated(8) + thumbs + (joiner + thumbs).repeated(11),
         keycap.repeated(8) + thumbs + joiner + thumbs, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const BoundedText bounded = boundText(row.text, bound);
        EXPECT_EQ(bounded.text, row.kept);
        EXPECT_EQ(bounded.cut, row.cut);
    }
}

}  // namespace
}  // namespace qiv
