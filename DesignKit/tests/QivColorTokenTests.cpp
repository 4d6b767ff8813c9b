#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivGradientToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"
#include "DesignKit/Tokens/QivTokenIndex.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

struct HexCase {
    std::uint32_t rgba;
    const char* hex;
};

TEST(QivColorTokenTest, PrintsSixDigitsWhenOpaqueAndEightOtherwise) {
    const HexCase cases[] = {
        {0x2A6FF0FF, "#2A6FF0"},   {0xFFFFFF59, "#FFFFFF59"}, {0x3E8FFF00, "#3E8FFF00"},
        {0x000000FF, "#000000"},   {0x0E1B2E6B, "#0E1B2E6B"}, {0x00000000, "#00000000"},
        {0xABCDEFFE, "#ABCDEFFE"},
    };
    for (const HexCase& c : cases) {
        EXPECT_EQ(QivColorToken{c.rgba}.hex(), QString::fromLatin1(c.hex)) << c.hex;
    }
}

TEST(QivColorTokenTest, ReadsSixOrEightDigitsInAnyCase) {
    const HexCase cases[] = {
        {0x2A6FF0FF, "#2a6ff0"},   {0x2A6FF0FF, "#2A6FF0"}, {0x3E8FFF00, "#3E8FFF00"},
        {0xFFFFFF59, "#ffFFff59"}, {0x000000FF, "#000000"},
    };
    for (const HexCase& c : cases) {
        EXPECT_EQ(QivColorToken::fromHex(QString::fromLatin1(c.hex)), QivColorToken{c.rgba}) << c.hex;
    }
}

TEST(QivColorTokenTest, RejectsEverythingElseWithoutTrimming) {
    const char* cases[] = {"2A6FF0", "#2A6FF", "#2A6FF0F", "#2A6FF0FFF", "#GG0000", " #2A6FF0", "#2A6FF0 ",
                           "#",      "",       "##2A6FF0", "#2A6F-0",    "#0x2A6F", "#2A6FF0\n"};
    for (const char* text : cases) {
        EXPECT_EQ(QivColorToken::fromHex(QString::fromLatin1(text)), std::nullopt) << '"' << text << '"';
    }
    // A full-width digit is no hexadecimal digit.
    EXPECT_EQ(QivColorToken::fromHex(QStringLiteral("#2A6FF０")), std::nullopt);
}

TEST(QivColorTokenTest, ReadingThePrintedTextGivesTheSameColour) {
    std::vector<QivColorToken> colours{{0}, {0xFFFFFFFF}, {0x12345678}, {0x000000FE}, {0xFF000001}};
    for (const auto& [name, colour] : QivTokenIndex::colors()) colours.push_back(colour);
    for (const QivColorToken colour : colours) {
        EXPECT_EQ(QivColorToken::fromHex(colour.hex()), colour) << colour.hex().toStdString();
    }
}

TEST(QivColorTokenTest, ConvertsToAnSRGBColourByteForByte) {
    const QColor colour = QivColorToken{0x3E8FFF52}.color();
    EXPECT_EQ(colour, colour.toRgb()) << "an RGB colour as it stands, not one to convert";
    EXPECT_EQ(colour.red(), 0x3E);
    EXPECT_EQ(colour.green(), 0x8F);
    EXPECT_EQ(colour.blue(), 0xFF);
    EXPECT_EQ(colour.alpha(), 0x52);
}

QivGradientToken twoStops(QivGradientHandle start, QivGradientHandle end) {
    return QivGradientToken{{{{0x7ADCFFFF}, 0}, {{0x3E8FFFFF}, 1}}, start, end, {-0.2, 0.6}};
}

struct PointCase {
    const char* what;
    QivGradientToken gradient;
    double x;
    double y;
    std::uint32_t expected;
};

TEST(QivGradientTokenTest, ColourAtAPointFollowsTheAxis) {
    const QivGradientToken diagonal = twoStops({0.1, 0.2}, {0.9, 0.8});
    const QivGradientToken threeStops{{{{0x000000FF}, 0}, {{0x0000FFFF}, 0.5}, {{0xFF0000FF}, 1}}, {0, 0}, {1, 0}, {}};
    const QivGradientToken sharedLocation{
        {{{0x000000FF}, 0}, {{0x202020FF}, 0.5}, {{0xFFFFFFFF}, 0.5}, {{0x808080FF}, 1}}, {0, 0}, {1, 0}, {}};
    const QivGradientToken outOfOrder{{{{0x000000FF}, 0.2}, {{0xFF0000FF}, 0.8}, {{0x00FF00FF}, 0.5}}, {0, 0}, {1, 0}, {}};
    const PointCase cases[] = {
        {"start handle", diagonal, 0.1, 0.2, 0x7ADCFFFF},
        {"before the start", diagonal, -3, -3, 0x7ADCFFFF},
        {"end handle", diagonal, 0.9, 0.8, 0x3E8FFFFF},
        {"beyond the end", diagonal, 4, 2, 0x3E8FFFFF},
        {"middle: green 181.5 rounds up", diagonal, 0.5, 0.5, 0x5CB6FFFF},
        {"across the axis keeps t", diagonal, 0.5 + 0.6, 0.5 - 0.8, 0x5CB6FFFF},
        {"start equals end", twoStops({0.3, 0.3}, {0.3, 0.3}), 0.9, 0.9, 0x7ADCFFFF},
        {"no stops", QivGradientToken{{}, {0, 0}, {1, 1}, {}}, 0.5, 0.5, 0x00000000},
        {"second pair, halves up", threeStops, 0.75, 0, 0x800080FF},
        {"a stop exactly", threeStops, 0.5, 0, 0x0000FFFF},
        {"equal locations take the first pair", sharedLocation, 0.5, 0, 0x202020FF},
        {"out of order: nothing brackets", outOfOrder, 0.7, 0, 0x00FF00FF},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(c.gradient.colorAt(c.x, c.y), QivColorToken{c.expected})
            << c.what << ": " << c.gradient.colorAt(c.x, c.y).hex().toStdString();
    }
}

TEST(QivGradientTokenTest, HalvesRoundAwayFromZeroOnEveryChannel) {
    // 0 + 0.5 × 1 = 0.5 goes up on a rising channel; 1 − 0.5 × 1 = 0.5 goes up too.
    const QivGradientToken gradient{{{{0x00010001}, 0}, {{0x01000100}, 1}}, {0, 0}, {1, 0}, {}};
    EXPECT_EQ(gradient.colorAt(0.5, 0), QivColorToken{0x01010101});
}

TEST(QivGradientTokenTest, TheWidthHandleIsPartOfTheValue) {
    QivGradientToken a = twoStops({0, 0}, {1, 1});
    QivGradientToken b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.width = {0.5, 0.5};
    EXPECT_NE(a, b);
}

TEST(QivGradientTokenTest, LinearGradientRunsFromStartToEndInTheObjectsBounds) {
    const QivGradientToken token{{{{0x7ADCFFFF}, 0}, {{0x3E8FFF00}, 0.75}}, {-0.271, 1.0768}, {1.1806, -0.2321}, {}};
    const QLinearGradient gradient = token.linearGradient();
    EXPECT_EQ(gradient.coordinateMode(), QGradient::ObjectBoundingMode);
    EXPECT_EQ(gradient.start(), QPointF(-0.271, 1.0768));
    EXPECT_EQ(gradient.finalStop(), QPointF(1.1806, -0.2321));
    ASSERT_EQ(gradient.stops().size(), 2);
    EXPECT_EQ(gradient.stops()[1].first, 0.75);
    EXPECT_EQ(gradient.stops()[1].second, QColor(0x3E, 0x8F, 0xFF, 0));
}

TEST(QivFontWeightTest, OnlyTheFourWeightsHaveARawValue) {
    const std::pair<int, std::optional<QivFontWeight>> cases[] = {
        {400, QivFontWeight::Regular}, {500, QivFontWeight::Medium}, {600, QivFontWeight::Semibold},
        {700, QivFontWeight::Bold},    {450, std::nullopt},          {0, std::nullopt},
        {800, std::nullopt},
    };
    for (const auto& [raw, weight] : cases) EXPECT_EQ(qivFontWeightFromRaw(raw), weight) << raw;
    EXPECT_EQ(static_cast<int>(QivFontWeight::Semibold), 600);
}

}  // namespace
}  // namespace qiv
