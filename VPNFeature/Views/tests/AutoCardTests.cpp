#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/RunTask.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"
#include "VPNFeature/Views/Nodes/AutoCard.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
using AutoCardTestMark = AutoCard::Mark;

enum class AutoCardTestPin { None, Country, AutoPinning, CountryPinning };

struct AutoCardTest : VPNViewFixture {
    ~AutoCardTest() override { finishInFlightWork(); }

    void open(AutoCardTestPin pin, bool connected) {
        finishInFlightWork();
        CountrySummary japan;
        japan.countryCode = "JP";
        japan.countryName = "日本";
        japan.nodeCount = 1;
        japan.routeType = RouteType::Outbound;
        NodeCatalog catalog;
        catalog.countries = {japan};
        catalog.nodes = {nodeOf("jp1")};
        if (pin == AutoCardTestPin::Country || pin == AutoCardTestPin::AutoPinning)
            catalog.pinned = PinnedScope{PinScope::Country, {}, "JP", {}};
        nodes.catalog = catalog;
        tunnel.summary = runningSummary("jp1");
        build();
        runTask(model->start());
        if (connected) tunnel.report(VPNStatus::connected(clock.now() - 65s));
        settle();
        nodes.pinDelay = 10s;
        if (pin == AutoCardTestPin::AutoPinning) model->nodeChoice().selectAuto();
        if (pin == AutoCardTestPin::CountryPinning) model->nodeChoice().selectCountry(catalog.countries[0]);
        settle();
    }
};

QColor autoCardTestFill(const QImage& shot) {
    // Inside the border, left of the badge.
    return shot.pixelColor(QPoint(8, 36) * shot.devicePixelRatio());
}

TEST_F(AutoCardTest, EachStateInAWindow) {
    const char* plain = "自动为你匹配速度最快的线路";
    struct Case {
        const char* name;
        AutoCardTestPin pin;
        bool connected;
        std::optional<const char*> pinningId;
        bool selected;
        const char* subtitle;
        AutoCardTestMark mark;
        bool enabled;
        const char* spoken;
    } cases[] = {
        {"auto-disconnected", AutoCardTestPin::None, false, std::nullopt, true, plain, AutoCardTestMark::Selected, true,
         "自动极速，已选中"},
        {"auto-connected", AutoCardTestPin::None, true, std::nullopt, true,
         "自动为你匹配速度最快的线路 · 当前分配 日本 · 东京", AutoCardTestMark::Selected, true, "自动极速，已选中"},
        {"country-pinned", AutoCardTestPin::Country, false, std::nullopt, false, plain, AutoCardTestMark::None, true,
         "自动极速"},
        {"country-pinned-connected", AutoCardTestPin::Country, true, std::nullopt, false, plain, AutoCardTestMark::None,
         true, "自动极速"},
        {"auto-pinning", AutoCardTestPin::AutoPinning, false, "auto", false, plain, AutoCardTestMark::Spinner, false,
         "自动极速"},
        {"country-pinning", AutoCardTestPin::CountryPinning, false, "country:JP", true, plain,
         AutoCardTestMark::Selected, false, "自动极速，已选中"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.pin, c.connected);
        ASSERT_EQ(state().phase.is(VPNConnectionPhase::Kind::Connected), c.connected);
        ASSERT_EQ(places().pinningId, c.pinningId ? std::optional(u8(*c.pinningId)) : std::nullopt);

        AutoCard card(model->connection(), model->nodeChoice());
        card.resize(560, 72);
        const QImage shot = showAndGrab(card, QStringLiteral("vpn-nodes-auto-card-") + QString::fromLatin1(c.name));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(card.objectName(), QStringLiteral("vpn.nodes.auto"));
        EXPECT_EQ(card.isSelected(), c.selected);
        EXPECT_EQ(card.titleLabel()->text(), u8("自动极速"));
        EXPECT_EQ(card.subtitleLabel()->text(), u8(c.subtitle));
        EXPECT_EQ(card.mark(), c.mark);
        EXPECT_EQ(card.spinner()->isVisible(), c.mark == AutoCardTestMark::Spinner);
        EXPECT_EQ(card.spinner()->isSpinning(), c.mark == AutoCardTestMark::Spinner);
        EXPECT_EQ(card.checkMark()->isVisible(), c.mark == AutoCardTestMark::Selected);
        EXPECT_EQ(card.isEnabled(), c.enabled);
        EXPECT_EQ(card.accessibleName(), u8(c.spoken));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&card);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), u8(c.spoken));
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->childCount(), 0) << "one element";
        EXPECT_EQ(card.badge()->variant(), FlagBadge::Variant::Automatic);
        EXPECT_EQ(autoCardTestFill(shot),
                  (c.selected ? QivColors::Background::brandTint : QivColors::Background::card).color());
        finishInFlightWork();
    }
}

TEST_F(AutoCardTest, GeometryOfTheBadgeTextsAndMark) {
    open(AutoCardTestPin::None, false);
    AutoCard card(model->connection(), model->nodeChoice());
    card.resize(480, 72);
    ASSERT_FALSE(showAndGrab(card, QStringLiteral("vpn-nodes-auto-card-geometry")).isNull());
    EXPECT_EQ(card.height(), 72);
    EXPECT_EQ(card.badge()->geometry(), QRect(16, 15, 42, 42));
    EXPECT_EQ(card.titleLabel()->x(), 16 + 42 + 14);
    EXPECT_EQ(card.subtitleLabel()->y() - card.titleLabel()->geometry().bottom() - 1, 3);
    EXPECT_EQ(card.checkMark()->size(), QSize(20, 20));
    EXPECT_EQ(card.checkMark()->geometry().right() + 1, 480 - 16);
    EXPECT_GE(card.checkMark()->x() - card.subtitleLabel()->geometry().right() - 1, 8);
}

TEST_F(AutoCardTest, APressReturnsToTheAutomaticLine) {
    open(AutoCardTestPin::Country, false);
    AutoCard card(model->connection(), model->nodeChoice());
    card.resize(480, 72);
    ASSERT_FALSE(showAndGrab(card, QStringLiteral("vpn-nodes-auto-card-before-press")).isNull());
    nodes.pinDelay = 2s;
    // A press through accessibility first: the same call.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->actionInterface(), nullptr);
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(places().pinningId, u8("auto"));
    // Disabled now: a real click does nothing more.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(240, 36));
    settle();
    EXPECT_EQ(places().pinningId, u8("auto"));
    EXPECT_FALSE(card.isEnabled());
    EXPECT_TRUE(card.spinner()->isVisible());
    showAndGrab(card, QStringLiteral("vpn-nodes-auto-card-pressed"));
    // Without motion the spinner stands still but stays.
    EXPECT_TRUE(card.spinner()->isSpinning());
    VPNMotionEnabledKey::set(card, false);
    EXPECT_FALSE(card.spinner()->isSpinning());
    EXPECT_TRUE(card.spinner()->isVisible());
    VPNMotionEnabledKey::set(card, true);
    EXPECT_TRUE(card.spinner()->isSpinning());
    // Disabled: a second press does nothing.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(240, 36));

    advance(3s);
    EXPECT_EQ(nodes.pins, std::vector<std::optional<PinTarget>>{std::nullopt});
    EXPECT_EQ(places().pinningId, std::nullopt);
    EXPECT_TRUE(card.isSelected());
    EXPECT_TRUE(card.isEnabled());
    EXPECT_TRUE(card.checkMark()->isVisible());
    EXPECT_FALSE(card.spinner()->isVisible());
    const QImage shot = showAndGrab(card, QStringLiteral("vpn-nodes-auto-card-after-press"));
    EXPECT_EQ(autoCardTestFill(shot), QivColors::Background::brandTint.color());
}

}  // namespace
}  // namespace qiv::test
