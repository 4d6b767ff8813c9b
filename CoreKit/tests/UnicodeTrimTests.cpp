
#include <gtest/gtest.h>

#include "CoreKit/Unicode.h"

namespace qiv {
namespace {

TEST(UnicodeText, TrimsWhiteSpaceAtBothEnds) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {"\u3000\t", ""},
        {" \n\r\t", ""},
        {"\u00A0name@example.com\u00A0", "name@example.com"},
        {"\u200Bcode", "\u200Bcode"},                  // zero-width space is not white space
        {"\uFEFF code \uFEFF", "\uFEFF code \uFEFF"},  // nor is the byte-order mark
        {"two   words", "two   words"},
        {"  line\nbreak\r\n", "line\nbreak"},
        {"a \u0301", "a \u0301"},  // a combining mark after a space keeps both
        {"\u0301 ", "\u0301"},
        {"\u2028\u2029x\u205F\u202F", "x"},
        {"\u1680\u0085标题\u3000", "标题"},
        {"x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode::trimWhitespace(c.text), c.trimmed) << c.text;
    }
}

TEST(UnicodeText, WhiteSpaceIsExactlyTheTwentyFiveScalars) {
    const std::u32string whiteSpace =
        U"\u0009\u000A\u000B\u000C\u000D\u0020\u0085\u00A0\u1680"
        U"\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A"
        U"\u2028\u2029\u202F\u205F\u3000";
    ASSERT_EQ(whiteSpace.size(), 25u);
    int count = 0;
    for (char32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
        if (unicode::isWhitespace(scalar)) {
            ++count;
            EXPECT_NE(whiteSpace.find(scalar), std::u32string::npos) << std::hex << static_cast<unsigned>(scalar);
        }
    }
    EXPECT_EQ(count, 25);

    // Every one of them is trimmed from either end, one at a time.
    for (char32_t scalar : whiteSpace) {
        const std::string space = unicode::fromScalars(std::u32string(1, scalar));
        EXPECT_EQ(unicode::trimWhitespace(space + "a" + space), "a") << std::hex << static_cast<unsigned>(scalar);
    }
}

TEST(UnicodeText, InnerBytesStayExactlyAsGiven) {
    // Not valid UTF-8 inside: trimming the ends must not rewrite the middle.
    const std::string inner = std::string("a") + '\xff' + "b" + '\xc2';
    EXPECT_EQ(unicode::trimWhitespace(" " + inner + " \t"), inner);
}

}  // namespace
}  // namespace qiv
