#include "CoreKit/Unicode.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(Unicode, CountsByUnit) {
    struct Case {
        std::string text;
        std::size_t graphemes, scalars, utf16;
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"abc", 3, 3, 3},
        {"中文", 2, 2, 2},
        {"e\u0301", 1, 2, 2},                                     // e + combining acute
        {"\U0001F600", 1, 1, 2},                                  // emoji outside the BMP
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, 5, 8},  // family, ZWJ sequence
        {"\uFEFFab", 3, 3, 3},                                    // a leading byte-order mark is a character
        {"a\xff"
         "b",
         3, 3, 3},  // an invalid byte reads as one U+FFFD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode::graphemeCount(c.text), c.graphemes) << c.text;
        EXPECT_EQ(unicode::scalarCount(c.text), c.scalars) << c.text;
        EXPECT_EQ(unicode::utf16Count(c.text), c.utf16) << c.text;
    }
}

TEST(Unicode, PrefixAndSuffixNeverSplitACharacter) {
    const std::string text = "a\U0001F600e\u0301z";
    EXPECT_EQ(unicode::graphemePrefix(text, 2), "a\U0001F600");
    EXPECT_EQ(unicode::graphemePrefix(text, 3), "a\U0001F600e\u0301");
    EXPECT_EQ(unicode::graphemeSuffix(text, 2), "e\u0301z");
    EXPECT_EQ(unicode::graphemePrefix(text, 10), text);
    EXPECT_EQ(unicode::graphemeSuffix(text, 0), "");
    EXPECT_EQ(unicode::graphemePrefix(text, 0), "");
}

TEST(Unicode, ScalarsRoundTripAndValidity) {
    const std::string text = "x\u3000\U0001F600";
    EXPECT_EQ(unicode::toScalars(text), (std::u32string{U'x', U'\u3000', U'\U0001F600'}));
    EXPECT_EQ(unicode::fromScalars(unicode::toScalars(text)), text);
    EXPECT_TRUE(unicode::isValidUtf8(text));
    EXPECT_EQ(unicode::toScalars("\uFEFFx"), (std::u32string{U'\uFEFF', U'x'}));
    EXPECT_EQ(unicode::graphemePrefix("\uFEFFxy", 2), "\uFEFFx");
    EXPECT_FALSE(unicode::isValidUtf8("\xed\xa0\x80"));  // an encoded surrogate
    EXPECT_FALSE(unicode::isValidUtf8("\xc0\xaf"));      // an overlong form
    EXPECT_FALSE(unicode::isValidUtf8("\xff\xfe"));
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

TEST(Unicode, GraphemesSplitWithoutBreakingACharacter) {
    using V = std::vector<std::string>;
    EXPECT_EQ(unicode::graphemes(""), V{});
    EXPECT_EQ(unicode::graphemes("ae\u0301中"), (V{"a", "e\u0301", "中"}));
    EXPECT_EQ(unicode::graphemes("\U0001F468\u200D\U0001F469x"), (V{"\U0001F468\u200D\U0001F469", "x"}));
}

TEST(Unicode, CaseMappings) {
    EXPECT_EQ(unicode::lowercased("ÄBC.JPG"), "äbc.jpg");
    EXPECT_EQ(unicode::uppercased("straße"), "STRASSE");  // one character may become two
    EXPECT_EQ(unicode::uppercased("中文"), "中文");
}

}  // namespace
}  // namespace qiv
