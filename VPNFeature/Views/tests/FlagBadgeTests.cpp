#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Gui/Screenshot.h"
#include "VPNFeature/Views/Flags/FlagArtwork.h"
#include "VPNFeature/Views/Flags/FlagArtworkView.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Flags/FlagPathShape.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace QivPath;
using Variant = FlagBadge::Variant;

QImage paintFlag(const std::string& code, double side) {
    QImage image(int(side), int(side), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FlagArtworkView{FlagArtwork::layers().at(code)}.paint(painter, QRectF(0, 0, side, side));
    return image;
}

QColor pixel(QWidget& widget, QPointF at) {
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

QColor rgb(std::uint32_t value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

TEST(FlagArtworkTest, SevenFlagsEachWithItsColoursInPaintingOrder) {
    const std::map<std::string, std::vector<std::uint32_t>> fills{
        {"CN", {0xDE2910, 0xFFDE00, 0xFFDE00, 0xFFDE00, 0xFFDE00, 0xFFDE00}},
        {"DE", {0x111111, 0xDD0000, 0xFFCE00}},
        {"JP", {0xFFFFFF, 0xBC002D}},
        {"MY", {0xFFFFFF, 0xCC0001, 0xCC0001, 0xCC0001, 0xCC0001, 0xCC0001, 0xCC0001, 0xCC0001, 0x010066, 0xFFCC00,
                0x010066, 0xFFCC00}},
        {"SG", {0xED2939, 0xFFFFFF, 0xFFFFFF, 0xED2939, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {"TH", {0xA51931, 0xF4F5F8, 0x2D2A4A, 0xF4F5F8, 0xA51931}},
        {"US", {0xF4F5F7, 0xD62828, 0xD62828, 0xD62828, 0xD62828, 0xD62828, 0xD62828, 0xD62828, 0x1F3C88,
                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
    };
    const auto& table = FlagArtwork::layers();
    std::vector<std::string> keys;
    for (const auto& [key, layers] : table) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"CN", "DE", "JP", "MY", "SG", "TH", "US"}));
    EXPECT_FALSE(table.contains("cn"));
    EXPECT_FALSE(table.contains("GB"));
    for (const auto& [key, colours] : fills) {
        std::vector<std::uint32_t> actual;
        for (const FlagArtwork::Layer& layer : table.at(key)) {
            EXPECT_EQ(layer.fill.alpha(), 0xFF) << key;
            actual.push_back(layer.fill.rgba >> 8);
        }
        EXPECT_EQ(actual, colours) << key;
    }
}

TEST(FlagArtworkTest, RectangleStarAndDiscAreStoredExactly) {
    const auto& jp = FlagArtwork::layers().at("JP");
    EXPECT_EQ(jp[0].commands, (std::vector<QivPathCommand>{Move{44, 0}, Horizontal{0}, Vertical{44}, Horizontal{44},
                                                            Vertical{0}, Close{}}));
    // 0.5523 × 10.5 = 5.79915: each coordinate to 4 decimals, half up.
    EXPECT_EQ(jp[1].commands, (std::vector<QivPathCommand>{
                                  Move{22, 32.5},
                                  Curve{27.7992, 32.5, 32.5, 27.7992, 32.5, 22},
                                  Curve{32.5, 16.2009, 27.7992, 11.5, 22, 11.5},
                                  Curve{16.2009, 11.5, 11.5, 16.2009, 11.5, 22},
                                  Curve{11.5, 27.7992, 16.2009, 32.5, 22, 32.5},
                                  Close{},
                              }));
    const auto& cn = FlagArtwork::layers().at("CN");
    EXPECT_EQ(cn[1].commands, (std::vector<QivPathCommand>{Move{10.9999, 9.5}, Line{13.1999, 16.3}, Line{7.3999, 12.1},
                                                            Horizontal{14.5999}, Line{8.7999, 16.3},
                                                            Line{10.9999, 9.5}, Close{}}));
    // r 1.7: 0.93891 → 0.9389.
    EXPECT_EQ(cn[2].commands.front(), QivPathCommand(Move{20.5, 9.3}));
    EXPECT_EQ(cn[2].commands[1], QivPathCommand(Curve{21.4389, 9.3, 22.2, 8.5389, 22.2, 7.6}));
    const auto& us = FlagArtwork::layers().at("US");
    EXPECT_EQ(us[7].commands, (std::vector<QivPathCommand>{Move{44, 40.6}, Horizontal{0}, Vertical{44},
                                                            Horizontal{44}, Vertical{40.6}, Close{}}));
    EXPECT_EQ(us[21].commands.front(), QivPathCommand(Move{15.8, 22.3001}));
    EXPECT_EQ(FlagArtwork::layers().at("MY")[7].commands[2], QivPathCommand(Vertical{40.9501}));
}

TEST(FlagArtworkTest, TheCrescentsNeedTheLayerOrder) {
    struct Case {
        const char* code;
        QPointF crescent;
        std::uint32_t crescentColour;
        QPointF covered;
        std::uint32_t coverColour;
    } cases[] = {
        {"MY", {5.5, 12.6}, 0xFFCC00, {13.6, 12}, 0x010066},
        {"SG", {6, 11}, 0xFFFFFF, {15.8, 11}, 0xED2939},
    };
    for (const Case& c : cases) {
        const QImage flag = paintFlag(c.code, 44);
        EXPECT_EQ(flag.pixelColor(c.crescent.toPoint()), rgb(c.crescentColour)) << c.code;
        EXPECT_EQ(flag.pixelColor(c.covered.toPoint()), rgb(c.coverColour)) << c.code;
        // Swapped, the covering disc vanishes under the other.
        std::vector<FlagArtwork::Layer> swapped = FlagArtwork::layers().at(c.code);
        const size_t cover = std::string(c.code) == "MY" ? 10 : 3;
        std::swap(swapped[cover - 1], swapped[cover]);
        QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        FlagArtworkView{swapped}.paint(painter, QRectF(0, 0, 44, 44));
        painter.end();
        EXPECT_NE(image.pixelColor(c.covered.toPoint()), rgb(c.coverColour)) << c.code;
    }
}

TEST(FlagPathShapeTest, ScaledByTheShorterSideAnchoredTopLeft) {
    const FlagPathShape background{FlagArtwork::layers().at("JP")[0].commands};
    EXPECT_EQ(background.path(QRectF(0, 0, 44, 44)).boundingRect(), QRectF(0, 0, 44, 44));
    EXPECT_EQ(background.path(QRectF(0, 0, 32, 32)).boundingRect(), QRectF(0, 0, 32, 32));
    EXPECT_EQ(background.path(QRectF(0, 0, 40, 20)).boundingRect(), QRectF(0, 0, 20, 20));
    EXPECT_EQ(background.path(QRectF(10, 5, 40, 20)).boundingRect(), QRectF(10, 5, 20, 20));
    const QPainterPath disc = FlagPathShape{FlagArtwork::layers().at("JP")[1].commands}.path(QRectF(0, 0, 22, 22));
    EXPECT_NEAR(disc.boundingRect().center().x(), 11, 1e-3);
    EXPECT_NEAR(disc.boundingRect().width(), 10.5, 1e-3);
    EXPECT_EQ(disc.fillRule(), Qt::WindingFill);
}

TEST(FlagPathShapeTest, ALevelOrUprightStepAfterACloseKeepsTheLastPointNotTheSubpathsStart) {
    const FlagPathShape level{{Move{10, 10}, Line{20, 10}, Line{20, 20}, Close{}, Horizontal{30}}};
    EXPECT_EQ(level.path(QRectF(0, 0, 44, 44)).currentPosition(), QPointF(30, 20));
    const FlagPathShape upright{{Move{10, 10}, Line{20, 10}, Line{20, 20}, Close{}, Vertical{30}}};
    EXPECT_EQ(upright.path(QRectF(0, 0, 44, 44)).currentPosition(), QPointF(20, 30));
}

TEST(FlagBadgeTest, WhichKindOfBadgeACodeGets) {
    struct Case {
        std::optional<std::string> code;
        Variant variant;
    } cases[] = {
        {std::nullopt, Variant::Automatic}, {"CN", Variant::Artwork}, {"cn", Variant::Artwork},
        {"us", Variant::Artwork},           {"GB", Variant::Emoji},   {"HK", Variant::Code},
        {"XYZ", Variant::Code},             {"1A", Variant::Code},
    };
    for (const Case& c : cases) EXPECT_EQ(FlagBadge::variantFor(c.code), c.variant) << c.code.value_or("none");
}

TEST(FlagBadgeTest, TheArtworkIs44WideFrom30To44AndZoomedOtherwise) {
    struct Case {
        double size;
        double drawn;
    } cases[] = {{30, 44}, {36, 44}, {44, 44}, {60, 60}, {20, 20 * 22.0 / 15}, {0, 0}};
    for (const Case& c : cases) {
        FlagBadge badge("JP", c.size);
        EXPECT_NEAR(badge.artworkRect().width(), c.drawn, 1e-9) << c.size;
        EXPECT_NEAR(badge.artworkRect().center().x(), c.size / 2, 1e-9) << c.size;
        EXPECT_EQ(badge.size(), QSize(int(c.size), int(c.size))) << c.size;
    }
    EXPECT_EQ(FlagBadge::zoom(-3), 1);
}

TEST(FlagBadgeTest, EachKindIsDrawn) {
    FlagBadge japan("jp", 36);
    EXPECT_EQ(pixel(japan, {18, 18}), rgb(0xBC002D));
    // At 36 the 44-wide artwork shows its middle: the disc reaches 10.5 from
    // the centre, so the white field starts inside the badge.
    EXPECT_EQ(pixel(japan, {18, 5}), rgb(0xFFFFFF));

    // Cut to the circle: the corner stays clear.
    EXPECT_EQ(pixel(japan, {1, 1}), japan.palette().window().color());

    FlagBadge code("HK", 30);
    EXPECT_EQ(pixel(code, {15, 4}), QivColors::Background::muted.color());
    FlagBadge automatic(std::nullopt, 30);
    const QColor gradient = pixel(automatic, {6, 15});
    EXPECT_EQ(gradient.alpha(), 255);
    EXPECT_GT(gradient.blue(), gradient.red());

    FlagBadge britain("GB", 30);
    const QImage emoji = britain.grab().toImage();
    int coloured = 0;
    for (int y = 0; y < emoji.height(); ++y)
        for (int x = 0; x < emoji.width(); ++x) {
            const QColor c = emoji.pixelColor(x, y);
            if (c.alpha() == 255 && c.saturation() > 80) ++coloured;
        }
    EXPECT_GT(coloured, emoji.width() * emoji.height() / 4) << "the colour emoji font draws the flag";
    EXPECT_EQ(emoji.pixelColor(1, 1), britain.palette().window().color());
}

TEST(FlagBadgeTest, ARowOfBadges) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    for (const char* code : {"CN", "DE", "JP", "MY", "SG", "TH", "US", "GB", "hk"})
        layout->addWidget(new FlagBadge(std::string(code), 30));
    layout->addWidget(new FlagBadge(std::nullopt, 30));
    layout->addWidget(new FlagBadge("US", 60));
    layout->addWidget(new FlagBadge("MY", 44));
    layout->addWidget(new FlagBadge("SG", 20));
    const QImage grab = showAndGrab(row, QStringLiteral("vpn-flag-badges"));
    EXPECT_FALSE(grab.isNull());
}

}  // namespace
}  // namespace qiv
