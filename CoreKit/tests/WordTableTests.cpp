#include "CoreKit/WordTable.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

enum class Colour { Red, Green, Unlisted };

constexpr WordTable<Colour, 2> colourWords{{{
    {Colour::Red, "red"},
    {Colour::Green, "light_green"},
}}};
static_assert(colourWords.isOneToOne());
static_assert(colourWords.word(Colour::Green) == "light_green");
static_assert(colourWords.value("red") == Colour::Red);

TEST(WordTable, MatchesWordsExactlyAndNothingElse) {
    EXPECT_EQ(colourWords.word(Colour::Red), "red");
    EXPECT_EQ(colourWords.word(Colour::Unlisted), "");
    const std::pair<const char*, std::optional<Colour>> cases[] = {
        {"red", Colour::Red},  {"light_green", Colour::Green}, {"Red", std::nullopt},
        {"RED", std::nullopt}, {" red", std::nullopt},         {"red ", std::nullopt},
        {"", std::nullopt},    {"lightGreen", std::nullopt},   {"unlisted", std::nullopt},
    };
    for (const auto& [word, value] : cases) EXPECT_EQ(colourWords.value(word), value) << '"' << word << '"';
}

TEST(WordTable, OneToOneRefusesARepeatedValueOrWord) {
    constexpr WordTable<Colour, 2> sameWord{{{{Colour::Red, "red"}, {Colour::Green, "red"}}}};
    constexpr WordTable<Colour, 2> sameValue{{{{Colour::Red, "red"}, {Colour::Red, "green"}}}};
    static_assert(!sameWord.isOneToOne());
    static_assert(!sameValue.isOneToOne());
    EXPECT_FALSE(sameWord.isOneToOne());
    EXPECT_FALSE(sameValue.isOneToOne());
}

}  // namespace
}  // namespace qiv
