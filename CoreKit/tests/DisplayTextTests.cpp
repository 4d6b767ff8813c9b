#include "CoreKit/DisplayText.h"

#include <gtest/gtest.h>

#include <string>

namespace qiv {
namespace {

TEST(DisplayText, SingleLineDropsReorderingAndCollapsesSpace) {
    const struct {
        std::string text;
        std::string line;
    } rows[] = {
        {"\u202Etxt.exe", "txt.exe"},
        {"report\u202Efdp.exe", "reportfdp.exe"},
        {"Hello\u202E World\nagain", "Hello World again"},
        {"  \t\n\u3000 ", ""},
        {"one\rtwo", "onetwo"},
        {"a\u00A0\u00A0b\u2028c", "a b c"},
        {"\u2066x\u2069\u200E\u200Fy\x7F\x01", "xy"},
        {"\u202A\u202B\u202C\u202D\u2067\u2068z", "z"},
        {"e\u0301\u0301 tab\tend", "e\u0301\u0301 tab end"},
        {"\u200B zero width stays", "\u200B zero width stays"},
    };
    for (const auto& row : rows) EXPECT_EQ(displayText::singleLine(row.text), row.line) << row.text;
}

TEST(DisplayText, WithoutDroppedKeepsLinesAndTabs) {
    const struct {
        std::string text;
        std::string kept;
    } rows[] = {
        {"first\u202E line\nsecond\tline", "first line\nsecond\tline"},
        {"a\r\nb\vc\fd", "a\r\nb\vc\fd"},
        {"  spaced  ", "  spaced  "},
        {"\u2066\u2069\u200E\u200F\x7F\x1B", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(displayText::withoutDropped(row.text), row.kept) << row.text;
}

}  // namespace
}  // namespace qiv
