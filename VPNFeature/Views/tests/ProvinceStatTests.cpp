#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "VPNFeature/Views/Nodes/ProvinceStat.h"
#include "TestSupport/Patience.h"

#include <QtGui/QAccessible>
#include <QtGui/QFontMetricsF>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace qiv {
namespace {

// Three tiles 8 apart across the side column's inner width, as the page
// lays them out; on the white of the side card.
struct ProvinceStatRow {
    static constexpr int innerWidth = 320 - 2 * 18;

    QWidget window;
    std::vector<ProvinceStat*> tiles;

    explicit ProvinceStatRow(std::initializer_list<std::pair<const char*, const char*>> texts) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QivColors::Background::card.color());
        window.setPalette(palette);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(18, 18, 18, 18);
        row->setSpacing(8);
        for (const auto& [value, label] : texts) {
            tiles.push_back(new ProvinceStat(QString::fromUtf8(value), QString::fromUtf8(label), &window));
            row->addWidget(tiles.back(), 1);
        }
        window.resize(innerWidth + 36, 58 + 36);
    }
};

QColor provinceStatPixel(const QImage& grab, QWidget& tile, QPointF at) {
    const QPointF inWindow = tile.mapTo(tile.window(), at.toPoint());
    const qreal ratio = grab.devicePixelRatio();
    return grab.pixelColor(QPoint(int(inWindow.x() * ratio), int(inWindow.y() * ratio)));
}

TEST(ProvinceStatTest, TheSideColumnsTilesShareTheWidthAndAre58High) {
    ProvinceStatRow row({{"42ms", "参考延迟"}, {"较忙", "繁忙程度"}, {"8", "节点"}});
    const QImage grab = showAndGrab(row.window, QStringLiteral("vpn-province-stats"));
    ASSERT_FALSE(grab.isNull());
    const int each = (ProvinceStatRow::innerWidth - 2 * 8) / 3;
    for (ProvinceStat* tile : row.tiles) {
        EXPECT_EQ(tile->height(), 58);
        EXPECT_NEAR(tile->width(), each, 1);
        // The page colour fills the tile; its corners are rounded away.
        EXPECT_TRUE(colorsClose(provinceStatPixel(grab, *tile, {3, 29}), QivColors::Background::page.color(), 0));
        EXPECT_TRUE(colorsClose(provinceStatPixel(grab, *tile, {0, 0}), QivColors::Background::card.color(), 0));
    }
    EXPECT_EQ(row.tiles[0]->value(), QStringLiteral("42ms"));
    EXPECT_EQ(row.tiles[0]->label(), QStringLiteral("参考延迟"));
}

TEST(ProvinceStatTest, TheValueAboveTheLabelCentredInTheTile) {
    const QSizeF size(90, 58);
    // Value 20 high, 3 apart, label 14 high: 37 points centred in 58.
    EXPECT_EQ(ProvinceStat::valueRect(size), QRectF(0, 10.5, 90, 20));
    EXPECT_EQ(ProvinceStat::labelRect(size), QRectF(0, 33.5, 90, 14));

    ProvinceStatRow row({{"42ms", "参考延迟"}});
    const QImage grab = showAndGrab(row.window, QStringLiteral("vpn-province-stat-one"));
    ASSERT_FALSE(grab.isNull());
    ProvinceStat& tile = *row.tiles[0];
    // Dark value pixels in the value's band only, grey label pixels in the label's.
    auto band = [&](QRectF area, QColor colour) {
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            for (int x = 0; x < tile.width(); ++x)
                if (colorsClose(provinceStatPixel(grab, tile, QPointF(x, y)), colour, 24)) return true;
        return false;
    };
    const QSizeF drawn(tile.size());
    EXPECT_TRUE(band(ProvinceStat::valueRect(drawn), QivColors::Text::primary.color()));
    EXPECT_FALSE(band(ProvinceStat::labelRect(drawn), QivColors::Text::primary.color()));
    EXPECT_TRUE(band(ProvinceStat::labelRect(drawn), QivColors::Text::tertiary.color()));
}

TEST(ProvinceStatTest, ALongValueShrinksToNoLessThan70PercentThenIsCutOnOneLine) {
    const QFont number = QivTypography::number.font();
    struct Case {
        const char* name;
        const char* value;
        double widthShare;  // of the value's width at its full size
        bool shrinks;
        bool cut;
    } cases[] = {
        {"fits", "42ms", 1.2, false, false},
        {"fits exactly", "42ms", 1.0, false, false},
        {"a little long", "1234567ms", 0.85, true, false},
        {"far too long", "一个非常非常非常非常长的数值", 0.5, true, true},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const double width = std::ceil(c.widthShare * QFontMetricsF(number).horizontalAdvance(value));
        const QivShrinkingLabel::Fit shown = ProvinceStat::shownValue(value, width);
        EXPECT_EQ(shown.font.pixelSize() < number.pixelSize(), c.shrinks) << c.name;
        EXPECT_GE(shown.font.pixelSize(), std::ceil(number.pixelSize() * 0.7)) << c.name;
        EXPECT_EQ(shown.font.weight(), number.weight()) << c.name;
        EXPECT_EQ(shown.text != value, c.cut) << c.name;
        if (c.cut) EXPECT_TRUE(shown.text.endsWith(QChar(0x2026))) << c.name;
        EXPECT_FALSE(shown.text.contains(QLatin1Char('\n'))) << c.name;
        EXPECT_LE(QFontMetricsF(shown.font).horizontalAdvance(shown.text), width) << c.name;
    }
    ProvinceStatRow row({{"1234567ms", "参考延迟"}, {"一个非常非常非常非常长的数值", "繁忙程度"}, {"8", "节点"}});
    ASSERT_FALSE(showAndGrab(row.window, QStringLiteral("vpn-province-stats-long")).isNull());
}

TEST(ProvinceStatTest, OneAccessibilityElementOfValueAndLabel) {
    ProvinceStatRow row({{"--", "参考延迟"}});
    ProvinceStat& tile = *row.tiles[0];
    row.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row.window, qiv::test::patienceMs));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("--，参考延迟"));
    EXPECT_EQ(element->childCount(), 0);
    tile.setValue(QStringLiteral("维护中"));
    tile.setLabel(QStringLiteral("繁忙程度"));
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("维护中，繁忙程度"));
}

}  // namespace
}  // namespace qiv
