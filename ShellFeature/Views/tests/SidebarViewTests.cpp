#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Sidebar/CollapsedAvatarButton.h"
#include "ShellFeature/Views/Sidebar/CollapsedSidebarNavButton.h"
#include "ShellFeature/Views/Sidebar/CollapsedSidebarView.h"
#include "ShellFeature/Views/Sidebar/ExpandedSidebarView.h"
#include "ShellFeature/Views/Sidebar/SidebarNavRow.h"
#include "ShellFeature/Views/Sidebar/SidebarTooltip.h"
#include "ShellFeature/Views/Sidebar/SidebarUserRow.h"
#include "ShellFeature/tests/ShellFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QTextDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using D = SidebarDestination;

TEST(SidebarControlTextsTest, HelpAndAccessibilityTextsUseTheShortcutsLinuxText) {
    const std::pair<D, const char*> cases[] = {{D::Browser, "Qiv"}, {D::Collections, "收藏"}, {D::VPN, "VPN"}, {D::Me, "我的"}};
    for (const auto& [destination, title] : cases) {
        const QString hint = shortcutHint(destination);
        EXPECT_EQ(hint, QStringLiteral("Ctrl+%1").arg(shortcutNumber(destination)));
        SidebarNavRow row(destination, false);
        EXPECT_EQ(row.accessibleName(), QString::fromUtf8(title));
        EXPECT_EQ(row.toolTip(), QString::fromUtf8(title) + QStringLiteral("（") + hint + QStringLiteral("）"));
        CollapsedSidebarNavButton button(destination, false);
        EXPECT_EQ(button.accessibleName(), QString::fromUtf8(title) + QStringLiteral("，") + hint);
        EXPECT_TRUE(button.toolTip().isEmpty());
    }
    for (const QString& name : {QStringLiteral("林"), QString()}) {
        const ShellAccountSummary account{name, std::nullopt};
        EXPECT_EQ(SidebarUserRow(account).accessibleName(), QStringLiteral("个人中心，") + name);
        EXPECT_EQ(CollapsedAvatarButton(account).accessibleName(), QStringLiteral("个人中心，") + name);
        EXPECT_EQ(CollapsedAvatarButton(account).toolTip(), name);
    }
    EXPECT_EQ(ExpandedSidebarView::versionLine(QString()), QStringLiteral("Linux · v"));
}

// The account's name comes from the backend: its tooltip shows markup as written.
TEST(SidebarControlTextsTest, TheAvatarsToolTipShowsMarkupAsWritten) {
    for (const QString& name : {QStringLiteral("<img src=\"/dev/zero\">"), QStringLiteral("<b>林</b>")}) {
        SCOPED_TRACE(name.toStdString());
        const QString tip = CollapsedAvatarButton({name, std::nullopt}).toolTip();
        ASSERT_TRUE(Qt::mightBeRichText(tip)) << "escaped into rich text that shows the name";
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText(), name);
        EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
    }
}

TEST(SidebarControlClicksTest, RowsTakeClicksEverywhereAndKeepTheirSelection) {
    for (bool selected : {false, true}) {
        SidebarNavRow row(D::Collections, selected);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row, qiv::test::patienceMs));
        EXPECT_EQ(row.size(), QSize(203, 42));
        QSignalSpy clicks(&row, &QAbstractButton::clicked);
        for (QPoint at : {QPoint(1, 1), QPoint(202, 41), QPoint(150, 20)}) QTest::mouseClick(&row, Qt::LeftButton, {}, at);
        EXPECT_EQ(clicks.size(), 3);
        EXPECT_EQ(row.isChecked(), selected);
    }
    CollapsedAvatarButton avatar({QStringLiteral("林"), std::nullopt});
    avatar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&avatar, qiv::test::patienceMs));
    QSignalSpy avatarClicks(&avatar, &QAbstractButton::clicked);
    QTest::mouseClick(&avatar, Qt::LeftButton, {}, QPoint(1, 1));  // outside the circle
    EXPECT_EQ(avatarClicks.size(), 0);
    QTest::mouseClick(&avatar, Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_EQ(avatarClicks.size(), 1);
}

class SidebarViewTest : public ::testing::Test {
protected:
    void show(int width) {
        window.resize(width, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    }
    static QPoint at(const QWidget* widget, const QWidget* top) { return widget->mapTo(top, QPoint(0, 0)); }

    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), D::Browser, 1280};
    MainShellView window{state, QStringLiteral("1.2.0")};
};

TEST_F(SidebarViewTest, TheExpandedSidebarPlacesItsPartsAndRoutesItsClicks) {
    state.setAccount({QStringLiteral("林小雨"), QStringLiteral("会员 · 剩余 12 天")});
    show(1280);
    auto* sidebar = qobject_cast<ExpandedSidebarView*>(window.sidebar());
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->version()->text(), QStringLiteral("Linux · v1.2.0"));
    EXPECT_EQ(sidebar->productName()->text(), QStringLiteral("Qiv 浏览器"));
    EXPECT_EQ(sidebar->productName()->x(), 67);
    ASSERT_EQ(sidebar->rows().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sidebar->rows()[i]->destination(), allSidebarDestinations[i]);
        EXPECT_EQ(sidebar->rows()[i]->geometry(), QRect(15, 103 + int(i) * 46, 203, 42));
    }
    EXPECT_EQ(sidebar->userRow()->geometry(), QRect(15, 800 - 17 - 46, 203, 46));
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("sidebar-expanded")).isNull());

    QTest::mousePress(sidebar, Qt::LeftButton, {}, QPoint(100, 400));  // empty background: a move
    QTest::mouseRelease(sidebar, Qt::LeftButton, {}, QPoint(100, 400));
    EXPECT_EQ(sidebar->moveRequests(), 1);
    QTest::mouseClick(sidebar->rows()[2], Qt::LeftButton);  // a row: no move
    EXPECT_EQ(sidebar->moveRequests(), 1);
    EXPECT_EQ(state.state().selection, D::VPN);
    EXPECT_TRUE(sidebar->rows()[2]->isChecked());
    EXPECT_FALSE(sidebar->rows()[0]->isChecked());
    state.open(DesignFrame::M03);
    QTest::mouseClick(sidebar->rows()[2], Qt::LeftButton);  // again: back to the root page
    EXPECT_EQ(state.currentFrame(), DesignFrame::M01);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(sidebar->userRow(), Qt::LeftButton);
        EXPECT_EQ(state.state().selection, D::Me);
        EXPECT_EQ(state.currentFrame(), DesignFrame::M21);
    }
}

TEST_F(SidebarViewTest, TheCollapsedStripCentresItsButtonsAndShowsATooltipOverThePage) {
    state.select(D::Collections);
    show(1050);
    auto* strip = qobject_cast<CollapsedSidebarView*>(window.sidebar());
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->buttons().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(strip->buttons()[i]->geometry(), QRect(14, 103 + int(i) * 46, 48, 42));
        EXPECT_EQ(strip->buttons()[i]->isChecked(), i == 1);
    }
    EXPECT_EQ(strip->avatar()->geometry(), QRect(21, 800 - 17 - 34, 34, 34));

    CollapsedSidebarNavButton* me = strip->buttons()[3];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(me, &enter);
    ASSERT_NE(me->tooltip(), nullptr);
    EXPECT_EQ(me->tooltip()->title(), QStringLiteral("我的"));
    EXPECT_EQ(me->tooltip()->hint(), QStringLiteral("Ctrl+4"));
    EXPECT_TRUE(me->tooltip()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect capsule = me->tooltip()->capsule().translated(me->tooltip()->pos());
    EXPECT_EQ(capsule.left(), at(me, &window).x() + 58);
    EXPECT_EQ(capsule.center().y(), at(me, &window).y() + 42 / 2 - 1);
    EXPECT_EQ(capsule.height(), 31);
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("sidebar-collapsed-tooltip")).isNull());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(me, &leave);
    EXPECT_EQ(me->tooltip(), nullptr);

    QTest::mouseClick(strip->avatar(), Qt::LeftButton);
    EXPECT_EQ(state.currentFrame(), DesignFrame::M21);
}

// The pointer on the browser's entry, expanded or collapsed, has the browser
// ready its first page; on another entry it asks nothing.
TEST_F(SidebarViewTest, ThePointerOnTheBrowsersEntryHasTheBrowserGetReady) {
    QStringList log;
    test::FakeBrowserRouter browser(log);
    state.setBrowser(&browser);
    state.select(D::VPN);
    for (const int width : {1280, 1050}) {
        SCOPED_TRACE(width);
        show(width);
        std::vector<QWidget*> entries;
        if (auto* sidebar = qobject_cast<ExpandedSidebarView*>(window.sidebar())) {
            for (SidebarNavRow* row : sidebar->rows()) entries.push_back(row);
        } else if (auto* strip = qobject_cast<CollapsedSidebarView*>(window.sidebar())) {
            for (CollapsedSidebarNavButton* button : strip->buttons()) entries.push_back(button);
        }
        ASSERT_EQ(entries.size(), 4u);
        browser.anticipated = 0;
        // Over the VPN's entry, then the browser's, as a pointer moves.
        QTest::mouseMove(&window, entries[2]->mapTo(&window, entries[2]->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return entries[2]->underMouse(); }, qiv::test::patienceMs));
        EXPECT_EQ(browser.anticipated, 0);
        QTest::mouseMove(&window, entries[0]->mapTo(&window, entries[0]->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser.anticipated == 1; }, qiv::test::patienceMs));
        EXPECT_EQ(state.state().selection, D::VPN) << "only readied, not chosen";
        QTest::mouseMove(&window, QPoint(width - 10, 400));
    }
    state.setBrowser(nullptr);
}

TEST_F(SidebarViewTest, TheToggleSwapsTheSidebarsAtOnceWithTheSameSelection) {
    state.select(D::VPN);
    show(1280);
    ASSERT_NE(qobject_cast<ExpandedSidebarView*>(window.sidebar()), nullptr);
    state.toggleSidebar();
    auto* strip = qobject_cast<CollapsedSidebarView*>(window.sidebar());
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(strip->buttons()[2]->isChecked());
}

}  // namespace
}  // namespace qiv
