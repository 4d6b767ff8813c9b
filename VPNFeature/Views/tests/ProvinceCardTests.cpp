#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"
#include "VPNFeature/Views/Nodes/ProvinceCard.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace qiv {
namespace {

using ProvinceCardTestTone = NodeListPresentation::LatencyTone;
using ProvinceCardTestMark = ProvinceCard::Mark;

constexpr int provinceCardTestWidth = 200;
constexpr int provinceCardTestMargin = 12;

ProvinceSummary provinceCardTestProvince(std::int64_t nodes, std::optional<std::int64_t> ms, LoadLevel level,
                                         std::string name = "广东") {
    return ProvinceSummary{"440000", std::move(name), nodes, ms, level};
}

// A card of the grid's width on the main card's white, as the page hosts it.
struct ProvinceCardHost {
    QWidget window;
    ProvinceCard* card;
    int clicks = 0;

    explicit ProvinceCardHost(ProvinceCard::Fields fields) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QivColors::Background::card.color());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(provinceCardTestMargin, provinceCardTestMargin, provinceCardTestMargin,
                                   provinceCardTestMargin);
        card = new ProvinceCard(
            fields.province, fields.isSelected, fields.isPinned, fields.isPinning, [this] { ++clicks; }, &window);
        card->setFixedWidth(provinceCardTestWidth);
        layout->addWidget(card);
        window.resize(provinceCardTestWidth + 2 * provinceCardTestMargin,
                      int(ProvinceCard::cardHeight) + 2 * provinceCardTestMargin);
    }

    QImage shoot(const QString& name) { return showAndGrab(window, QStringLiteral("vpn-province-card-") + name); }

    // A pixel of the card, in the card's coordinates.
    static QColor pixel(const QImage& grab, QPointF at) {
        const qreal ratio = grab.devicePixelRatio();
        return grab.pixelColor(
            QPoint(int((at.x() + provinceCardTestMargin) * ratio), int((at.y() + provinceCardTestMargin) * ratio)));
    }

    // Whether some pixel of `area` (card coordinates) is close to `colour`.
    static bool shows(const QImage& grab, QRectF area, QColor colour, int tolerance = 24) {
        for (int y = int(area.top()); y < int(std::ceil(area.bottom())); ++y)
            for (int x = int(area.left()); x < int(std::ceil(area.right())); ++x)
                if (colorsClose(pixel(grab, QPointF(x, y)), colour, tolerance)) return true;
        return false;
    }
};

TEST(ProvinceCardTest, SubtitleLoadBarAvailabilityAndColoursByProvince) {
    struct Case {
        const char* name;
        ProvinceSummary province;
        const char* subtitle;
        QivColorToken subtitleColour;
        bool unavailable;
        double fraction;
        ProvinceCardTestTone barTone;
        const char* barText;
        const char* latency;
        QivColorToken latencyColour;
    } cases[] = {
        {"normal", provinceCardTestProvince(8, 42, LoadLevel::Normal), "8 节点 · 正常", QivColors::Text::tertiary,
         false, 1.0 / 3, ProvinceCardTestTone::Good, "正常", "42ms", QivColors::Text::success},
        {"busy", provinceCardTestProvince(5, 71, LoadLevel::Busy), "5 节点 · 较忙", QivColors::Text::warning, false,
         2.0 / 3, ProvinceCardTestTone::Fair, "较忙", "71ms", QivColors::Text::warning},
        {"full", provinceCardTestProvince(3, 151, LoadLevel::Full), "3 节点 · 繁忙", QivColors::Text::warning, false,
         1.0, ProvinceCardTestTone::Poor, "繁忙", "151ms", QivColors::Text::danger},
        {"unknown level", provinceCardTestProvince(2, 70, LoadLevel::Unknown), "2 节点 · 未知",
         QivColors::Text::tertiary, false, 0, ProvinceCardTestTone::Unknown, "未知", "70ms", QivColors::Text::success},
        {"150ms", provinceCardTestProvince(1, 150, LoadLevel::Normal), "1 节点 · 正常", QivColors::Text::tertiary,
         false, 1.0 / 3, ProvinceCardTestTone::Good, "正常", "150ms", QivColors::Text::warning},
        {"no nodes", provinceCardTestProvince(0, 30, LoadLevel::Normal), "维护中", QivColors::Text::tertiary, true, 0,
         ProvinceCardTestTone::Unknown, "维护中", "30ms", QivColors::Text::success},
        {"no nodes, busy", provinceCardTestProvince(0, std::nullopt, LoadLevel::Busy), "维护中",
         QivColors::Text::warning, true, 0, ProvinceCardTestTone::Unknown, "维护中", "", QivColors::Text::tertiary},
        {"maintenance", provinceCardTestProvince(4, std::nullopt, LoadLevel::Maintenance), "维护中",
         QivColors::Text::tertiary, true, 0, ProvinceCardTestTone::Unknown, "维护中", "", QivColors::Text::tertiary},
    };
    for (const Case& c : cases) {
        const ProvinceSummary& p = c.province;
        EXPECT_EQ(ProvinceCard::subtitle(p), QString::fromUtf8(c.subtitle)) << c.name;
        EXPECT_EQ(ProvinceCard::subtitleColour(p), c.subtitleColour) << c.name;
        EXPECT_EQ(ProvinceCard::isUnavailable(p), c.unavailable) << c.name;
        EXPECT_EQ(ProvinceCard::opacity(p), c.unavailable ? 0.5 : 1.0) << c.name;
        EXPECT_EQ(ProvinceCard::loadBar(p),
                  (NodeListPresentation::LoadBar{c.fraction, c.barTone, QString::fromUtf8(c.barText)}))
            << c.name;
        EXPECT_EQ(ProvinceCard::latencyText(p), QString::fromUtf8(c.latency)) << c.name;
        EXPECT_EQ(ProvinceCard::latencyColour(p), c.latencyColour) << c.name;

        const ProvinceCard card(p, false, false, false, {});
        EXPECT_EQ(card.isEnabled(), !c.unavailable) << c.name;
    }
}

TEST(ProvinceCardTest, TheTrailingMarkIsTheFirstThatApplies) {
    struct Case {
        const char* name;
        bool pinning;
        bool pinned;
        std::optional<std::int64_t> ms;
        ProvinceCardTestMark mark;
    } cases[] = {
        {"pinning and pinned", true, true, 40, ProvinceCardTestMark::Spinner},
        {"pinning", true, false, 40, ProvinceCardTestMark::Spinner},
        {"pinning without latency", true, false, std::nullopt, ProvinceCardTestMark::Spinner},
        {"pinned", false, true, 40, ProvinceCardTestMark::Pinned},
        {"pinned without latency", false, true, std::nullopt, ProvinceCardTestMark::Pinned},
        {"latency", false, false, 40, ProvinceCardTestMark::Latency},
        {"nothing", false, false, std::nullopt, ProvinceCardTestMark::None},
    };
    for (const Case& c : cases) {
        const ProvinceCard::Fields fields{provinceCardTestProvince(6, c.ms, LoadLevel::Normal), false, c.pinned,
                                          c.pinning};
        EXPECT_EQ(ProvinceCard::mark(fields), c.mark) << c.name;
        const ProvinceCard::Parts parts = ProvinceCard::parts(fields, QSizeF(provinceCardTestWidth, 84));
        EXPECT_EQ(parts.mark.isEmpty(), c.mark == ProvinceCardTestMark::None) << c.name;
    }
}

TEST(ProvinceCardTest, SelectionColoursTheNameTheFillAndTheOutline) {
    const ProvinceSummary p = provinceCardTestProvince(8, 42, LoadLevel::Normal);
    const ProvinceCard::Fields selected{p, true, false, false};
    const ProvinceCard::Fields plain{p, false, false, false};
    EXPECT_EQ(ProvinceCard::nameColour(selected), QivColors::Text::brand);
    EXPECT_EQ(ProvinceCard::nameColour(plain), QivColors::Text::primary);
    EXPECT_EQ(ProvinceCard::fillColour(selected), QivColors::Background::card);
    EXPECT_EQ(ProvinceCard::fillColour(plain), QivColors::Background::page);
    EXPECT_EQ(ProvinceCard::outlineColour(selected), QivColors::Brand::focus);
    EXPECT_EQ(ProvinceCard::outlineColour(plain).alpha(), 0);

    // On the left edge's middle: the outline when selected, the plain fill
    // otherwise; well inside, the fill.
    ProvinceCardHost on(selected);
    const QImage withOutline = on.shoot(QStringLiteral("selected"));
    ASSERT_FALSE(withOutline.isNull());
    EXPECT_TRUE(colorsClose(ProvinceCardHost::pixel(withOutline, {0, 42}), QivColors::Brand::focus.color(), 3));
    EXPECT_TRUE(colorsClose(ProvinceCardHost::pixel(withOutline, {5, 42}), QivColors::Background::card.color(), 0));
    ProvinceCardHost off(plain);
    const QImage without = off.shoot(QStringLiteral("unselected"));
    ASSERT_FALSE(without.isNull());
    EXPECT_TRUE(colorsClose(ProvinceCardHost::pixel(without, {0, 42}), QivColors::Background::page.color(), 0));
    EXPECT_TRUE(colorsClose(ProvinceCardHost::pixel(without, {5, 42}), QivColors::Background::page.color(), 0));
    // The name in its colour: brand when selected, primary otherwise.
    EXPECT_TRUE(ProvinceCardHost::shows(withOutline, on.card->parts().name, QivColors::Text::brand.color()));
    EXPECT_FALSE(ProvinceCardHost::shows(withOutline, on.card->parts().name, QivColors::Text::primary.color(), 8));
    EXPECT_TRUE(ProvinceCardHost::shows(without, off.card->parts().name, QivColors::Text::primary.color()));
    EXPECT_FALSE(ProvinceCardHost::shows(without, off.card->parts().name, QivColors::Text::brand.color(), 8));
}

TEST(ProvinceCardTest, GeometryOfTheCardItsRowsAndItsBar) {
    struct Case {
        const char* name;
        ProvinceCard::Fields fields;
        std::optional<double> fraction;
    } cases[] = {
        {"normal", {provinceCardTestProvince(8, 42, LoadLevel::Normal), false, false, false}, 1.0 / 3},
        {"busy, selected", {provinceCardTestProvince(5, 99, LoadLevel::Busy), true, false, false}, 2.0 / 3},
        {"full, pinned", {provinceCardTestProvince(3, 160, LoadLevel::Full), false, true, false}, 1.0},
        {"unknown, pinning", {provinceCardTestProvince(2, 60, LoadLevel::Unknown), false, false, true}, std::nullopt},
        {"maintenance",
         {provinceCardTestProvince(4, std::nullopt, LoadLevel::Maintenance), false, false, false},
         std::nullopt},
    };
    for (const Case& c : cases) {
        ProvinceCardHost host(c.fields);
        ASSERT_FALSE(host.shoot(QStringLiteral("geometry-") + QString::fromUtf8(c.name).replace(", ", "-")).isNull());
        const ProvinceCard& card = *host.card;
        EXPECT_EQ(card.size(), QSize(provinceCardTestWidth, 84)) << c.name;
        const ProvinceCard::Parts parts = card.parts();
        EXPECT_EQ(parts, ProvinceCard::parts(c.fields, QSizeF(provinceCardTestWidth, 84))) << c.name;
        const double inner = provinceCardTestWidth - 2 * 14;
        // Padded 14 at the sides; name row 22, subtitle 14, bar 4, 6 apart,
        // the whole stack centred in the 84-point card.
        const double top = (84 - (22 + 6 + 14 + 6 + 4)) / 2.0;
        EXPECT_EQ(parts.name.left(), 14) << c.name;
        EXPECT_EQ(parts.name.top(), top) << c.name;
        EXPECT_EQ(parts.subtitle, QRectF(14, top + 22 + 6, inner, 14)) << c.name;
        EXPECT_EQ(parts.track, QRectF(14, top + 22 + 6 + 14 + 6, inner, 4)) << c.name;
        EXPECT_EQ(parts.track.bottom(), 84 - top) << c.name;
        if (!parts.mark.isEmpty()) {
            EXPECT_EQ(parts.mark.right(), provinceCardTestWidth - 14) << c.name;
            EXPECT_GE(parts.mark.left() - parts.name.right(), 4) << c.name;
            EXPECT_NEAR(parts.mark.center().y(), top + 11, 0.001) << c.name;
        }
        ASSERT_EQ(parts.filled.has_value(), c.fraction.has_value()) << c.name;
        if (c.fraction) EXPECT_EQ(*parts.filled, QRectF(14, parts.track.top(), inner * *c.fraction, 4)) << c.name;
    }
}

TEST(ProvinceCardTest, TheBarIsFilledInItsTonesColourOverTheGreyTrack) {
    struct Case {
        const char* name;
        LoadLevel level;
        std::optional<QivColorToken> fill;
    } cases[] = {
        {"normal", LoadLevel::Normal, QivColors::Text::success},
        {"busy", LoadLevel::Busy, QivColors::Text::warning},
        {"full", LoadLevel::Full, QivColors::Text::danger},
        {"unknown", LoadLevel::Unknown, std::nullopt},
    };
    for (const Case& c : cases) {
        ProvinceCardHost host({provinceCardTestProvince(6, 50, c.level), false, false, false});
        const QImage grab = host.shoot(QStringLiteral("bar-") + QString::fromUtf8(c.name));
        ASSERT_FALSE(grab.isNull()) << c.name;
        const ProvinceCard::Parts parts = host.card->parts();
        const double y = parts.track.center().y() - 0.5;
        const QColor start = ProvinceCardHost::pixel(grab, {parts.track.left() + 4, y});
        EXPECT_TRUE(colorsClose(start, (c.fill ? *c.fill : QivColors::Border::default_).color(), 2)) << c.name;
        if (parts.filled) {
            // Just past the filled part the track shows; the full bar has none.
            const double after = parts.filled->right() + 3;
            if (after < parts.track.right() - 3) {
                EXPECT_TRUE(
                    colorsClose(ProvinceCardHost::pixel(grab, {after, y}), QivColors::Border::default_.color(), 2))
                    << c.name;
            }
            EXPECT_TRUE(colorsClose(ProvinceCardHost::pixel(grab, {parts.filled->right() - 3, y}), c.fill->color(), 2))
                << c.name;
        }
    }
}

TEST(ProvinceCardTest, TheMarksAreDrawn) {
    struct Case {
        const char* name;
        ProvinceCard::Fields fields;
        std::optional<QivColorToken> colour;
    } cases[] = {
        {"pinning",
         {provinceCardTestProvince(6, 42, LoadLevel::Normal), false, true, true},
         QivColors::Icon::secondary},
        {"pinned", {provinceCardTestProvince(6, 42, LoadLevel::Normal), false, true, false}, QivColors::Brand::focus},
        {"latency-good",
         {provinceCardTestProvince(6, 70, LoadLevel::Normal), false, false, false},
         QivColors::Text::success},
        {"latency-fair",
         {provinceCardTestProvince(6, 71, LoadLevel::Normal), false, false, false},
         QivColors::Text::warning},
        {"latency-poor",
         {provinceCardTestProvince(6, 151, LoadLevel::Normal), false, false, false},
         QivColors::Text::danger},
        {"no-latency",
         {provinceCardTestProvince(6, std::nullopt, LoadLevel::Normal), false, false, false},
         std::nullopt},
    };
    for (const Case& c : cases) {
        ProvinceCardHost host(c.fields);
        const QImage grab = host.shoot(QStringLiteral("mark-") + QString::fromUtf8(c.name));
        ASSERT_FALSE(grab.isNull()) << c.name;
        const ProvinceCard::Parts parts = host.card->parts();
        if (c.colour) {
            EXPECT_TRUE(ProvinceCardHost::shows(grab, parts.mark, c.colour->color())) << c.name;
        } else {
            // Nothing between the name and the card's right padding but the fill.
            const QRectF right(parts.subtitle.right() - 30, parts.name.top(), 30, parts.name.height());
            for (const QivColorToken other :
                 {QivColors::Text::success, QivColors::Text::warning, QivColors::Text::danger, QivColors::Brand::focus})
                EXPECT_FALSE(ProvinceCardHost::shows(grab, right, other.color())) << c.name;
        }
    }
}

TEST(ProvinceCardTest, TheSpinnerTurnsWhilePinningAndShownAndMotionIsAllowed) {
    ProvinceCardHost host({provinceCardTestProvince(6, 42, LoadLevel::Normal), false, false, true});
    EXPECT_FALSE(host.card->isSpinning()) << "not shown yet";
    ASSERT_FALSE(host.shoot(QStringLiteral("pinning")).isNull());
    EXPECT_TRUE(host.card->isSpinning());
    VPNMotionEnabledKey::set(host.window, false);
    EXPECT_FALSE(host.card->isSpinning());
    EXPECT_EQ(host.card->mark(), ProvinceCardTestMark::Spinner) << "still drawn, standing still";
    VPNMotionEnabledKey::set(host.window, true);
    EXPECT_TRUE(host.card->isSpinning());
    ProvinceCard::Fields done = host.card->fields();
    done.isPinning = false;
    done.isPinned = true;
    host.card->setFields(done);
    EXPECT_FALSE(host.card->isSpinning());
    EXPECT_EQ(host.card->mark(), ProvinceCardTestMark::Pinned);
    host.shoot(QStringLiteral("pinned-after-pinning"));
}

TEST(ProvinceCardTest, AClickAnywhereOnTheCardRunsTheActionOnce) {
    ProvinceCardHost host({provinceCardTestProvince(6, 42, LoadLevel::Normal), false, false, false});
    ASSERT_FALSE(host.shoot(QStringLiteral("click")).isNull());
    QTest::mouseClick(host.card, Qt::LeftButton, {}, host.card->parts().name.center().toPoint());
    EXPECT_EQ(host.clicks, 1);
    // An empty part of the card, under the bar near the bottom right corner.
    QTest::mouseClick(host.card, Qt::LeftButton, {}, QPoint(provinceCardTestWidth - 6, 80));
    EXPECT_EQ(host.clicks, 2);
    // While its pin runs the card still takes clicks.
    ProvinceCard::Fields pinning = host.card->fields();
    pinning.isPinning = true;
    host.card->setFields(pinning);
    QTest::mouseClick(host.card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(host.clicks, 3);
}

TEST(ProvinceCardTest, SpaceOnTheFocusedCardRunsTheActionLikeAClick) {
    ProvinceCardHost host({provinceCardTestProvince(6, 42, LoadLevel::Normal), false, false, false});
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window, qiv::test::patienceMs));
    host.window.activateWindow();
    host.card->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.card->hasFocus(); }, test::patienceMs));
    QTest::keyClick(host.card, Qt::Key_Space);
    EXPECT_EQ(host.clicks, 1);
}

TEST(ProvinceCardTest, AnUnavailableProvinceIsHalfSeenAndTakesNoClick) {
    struct Case {
        const char* name;
        ProvinceSummary province;
    } cases[] = {
        {"no-nodes", provinceCardTestProvince(0, 42, LoadLevel::Normal)},
        {"maintenance", provinceCardTestProvince(7, 42, LoadLevel::Maintenance)},
    };
    for (const Case& c : cases) {
        ProvinceCardHost host({c.province, false, false, false});
        const QImage grab = host.shoot(QStringLiteral("unavailable-") + QString::fromUtf8(c.name));
        ASSERT_FALSE(grab.isNull()) << c.name;
        EXPECT_FALSE(host.card->isEnabled()) << c.name;
        QTest::mouseClick(host.card, Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_EQ(host.clicks, 0) << c.name;
        // The page fill at half opacity over the white it lies on.
        const QColor page = QivColors::Background::page.color();
        const QColor half((page.red() + 255) / 2, (page.green() + 255) / 2, (page.blue() + 255) / 2);
        EXPECT_TRUE(colorsClose(ProvinceCardHost::pixel(grab, {5, 42}), half, 2)) << c.name;
        // The track at half opacity, nothing filled.
        const ProvinceCard::Parts parts = host.card->parts();
        const QColor grey = QivColors::Border::default_.color();
        const QColor halfGrey((grey.red() + 255) / 2, (grey.green() + 255) / 2, (grey.blue() + 255) / 2);
        EXPECT_FALSE(parts.filled.has_value()) << c.name;
        EXPECT_TRUE(colorsClose(
            ProvinceCardHost::pixel(grab, {parts.track.center().x(), parts.track.center().y() - 0.5}), halfGrey, 2))
            << c.name;
    }
}

TEST(ProvinceCardTest, OneAccessibilityElementWithTheNameTheSubtitleAndThePin) {
    struct Case {
        ProvinceCard::Fields fields;
        const char* label;
    } cases[] = {
        {{provinceCardTestProvince(8, 42, LoadLevel::Busy, "浙江"), false, false, false}, "浙江，8 节点 · 较忙"},
        {{provinceCardTestProvince(8, 42, LoadLevel::Normal, "浙江"), true, true, false},
         "浙江，8 节点 · 正常，已固定"},
        {{provinceCardTestProvince(8, 42, LoadLevel::Normal, "浙江"), false, true, true},
         "浙江，8 节点 · 正常，已固定"},
        {{provinceCardTestProvince(0, std::nullopt, LoadLevel::Normal, "西藏"), false, false, false}, "西藏，维护中"},
    };
    for (const Case& c : cases) {
        ProvinceCardHost host(c.fields);
        host.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window, qiv::test::patienceMs));
        EXPECT_EQ(ProvinceCard::spokenLabel(c.fields), QString::fromUtf8(c.label));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(host.card);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8(c.label));
        EXPECT_EQ(element->childCount(), 0);
        EXPECT_EQ(element->role(), QAccessible::Button);
    }
}

TEST(ProvinceCardTest, NewFieldsRedrawTheSameCard) {
    ProvinceCardHost host({provinceCardTestProvince(8, 42, LoadLevel::Normal), false, false, false});
    ASSERT_FALSE(host.shoot(QStringLiteral("before-refresh")).isNull());
    host.card->setFields({provinceCardTestProvince(0, std::nullopt, LoadLevel::Normal), true, true, false});
    EXPECT_FALSE(host.card->isEnabled());
    EXPECT_EQ(host.card->accessibleName(), QStringLiteral("广东，维护中，已固定"));
    EXPECT_EQ(host.card->text(), QStringLiteral("广东"));
    host.card->setFields({provinceCardTestProvince(8, 42, LoadLevel::Normal), false, false, false});
    EXPECT_TRUE(host.card->isEnabled());
    EXPECT_EQ(host.card->accessibleName(), QStringLiteral("广东，8 节点 · 正常"));
}

TEST(ProvinceCardTest, AllStatesSideBySide) {
    // One sheet for a person to look at: the grid's states in a 3-column grid.
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QivColors::Background::card.color());
    sheet.setPalette(palette);
    auto* grid = new QGridLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    const ProvinceCard::Fields states[] = {
        {provinceCardTestProvince(8, 42, LoadLevel::Normal, "广东"), true, false, false},
        {provinceCardTestProvince(5, 88, LoadLevel::Busy, "浙江"), false, false, false},
        {provinceCardTestProvince(3, 190, LoadLevel::Full, "上海"), false, false, false},
        {provinceCardTestProvince(6, 35, LoadLevel::Normal, "北京"), false, true, false},
        {provinceCardTestProvince(6, 35, LoadLevel::Normal, "江苏"), false, false, true},
        {provinceCardTestProvince(2, std::nullopt, LoadLevel::Unknown, "四川"), false, false, false},
        {provinceCardTestProvince(0, 20, LoadLevel::Normal, "西藏"), false, false, false},
        {provinceCardTestProvince(4, 60, LoadLevel::Maintenance, "新疆"), false, false, false},
        {provinceCardTestProvince(9, 64, LoadLevel::Normal, "内蒙古自治区的一个很长很长的名字"), true, true, false},
    };
    int index = 0;
    for (const ProvinceCard::Fields& f : states) {
        auto* card = new ProvinceCard(f.province, f.isSelected, f.isPinned, f.isPinning, {}, &sheet);
        card->setFixedWidth(180);
        grid->addWidget(card, index / 3, index % 3);
        ++index;
    }
    VPNMotionEnabledKey::set(sheet, false);
    const QImage grab = showAndGrab(sheet, QStringLiteral("vpn-province-card-all"));
    ASSERT_FALSE(grab.isNull());
    for (ProvinceCard* card : sheet.findChildren<ProvinceCard*>()) EXPECT_EQ(card->height(), 84);
}

}  // namespace
}  // namespace qiv
