#include "ShellFeature/Views/TitleBar/TitleBarView.h"

#include "DesignKit/Views/KeyCap.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/TitleBar/GlobalSearchField.h"
#include "ShellFeature/tests/ShellFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/Eventually.h"

#include <QtGui/QInputMethodEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using D = SidebarDestination;

class TitleBarViewTest : public ::testing::Test {
protected:
    void show() {
        window.resize(1280, 800);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    }
    TitleBarView& bar() { return *window.titleBar(); }
    // What the bar shows: "link|title", or the title alone.
    QString shown() {
        const QString title = bar().titleLabel()->text();
        return bar().parentLink()->isHidden() ? title : bar().parentLink()->text() + QLatin1Char('|') + title;
    }

    QStringList log;
    test::FakeBrowserRouter router{log};
    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), D::Browser, 1280};
    MainShellView window{state, QStringLiteral("1.0.0")};
};

TEST_F(TitleBarViewTest, TheTitleFollowsThePageAndTheSearchFieldEveryDestinationButTheBrowser) {
    show();
    struct Case {
        std::variant<D, DesignFrame> where;
        const char* shown;
        bool search;
    } cases[] = {
        {D::Browser, "搜索浏览", false},       {D::Collections, "收藏", true},
        {DesignFrame::M34, "设置|快捷键", true}, {DesignFrame::M10, "设置", true},
        {DesignFrame::M17, "搜索浏览 · 无痕窗口", false}, {D::VPN, "主页", true},
    };
    for (const Case& c : cases) {
        if (const D* destination = std::get_if<D>(&c.where)) state.select(*destination);
        else state.open(std::get<DesignFrame>(c.where));
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown));
        EXPECT_EQ(bar().searchField() != nullptr, c.search) << c.shown;
        EXPECT_EQ(bar().height(), 42);
    }
}

TEST_F(TitleBarViewTest, TheLinkOpensTheParentPage) {
    state.open(DesignFrame::M34);
    show();
    EXPECT_EQ(bar().parentLink()->toolTip(), QStringLiteral("返回设置"));
    EXPECT_EQ(bar().separatorLabel()->text(), QStringLiteral("  /  "));
    QTest::qWait(50);
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("title-bar-breadcrumb")).isNull());
    QTest::mouseClick(bar().parentLink(), Qt::LeftButton);
    EXPECT_EQ(state.currentFrame(), DesignFrame::M10);
    EXPECT_EQ(shown(), QStringLiteral("设置"));
}

TEST_F(TitleBarViewTest, TheTogglesTextsFollowTheSidebar) {
    show();
    const QString keys = shortcut(ShellCommand::ToggleSidebar)->label();
    EXPECT_FALSE(keys.contains(QChar(0x2318)));  // no command sign on this desktop
    const std::pair<int, bool> cases[] = {{1280, false}, {1050, true}, {1300, false}};
    for (const auto& [width, collapsed] : cases) {
        window.resize(width, 800);
        QCoreApplication::processEvents();
        const QString action = collapsed ? QStringLiteral("展开侧栏") : QStringLiteral("收起侧栏");
        EXPECT_EQ(bar().toggle()->accessibleName(), action) << width;
        EXPECT_EQ(bar().toggle()->toolTip(), action + QStringLiteral("（") + keys + QStringLiteral("）"));
    }
    QTest::mouseClick(bar().toggle(), Qt::LeftButton);
    EXPECT_TRUE(state.isSidebarCollapsed());
}

TEST_F(TitleBarViewTest, TheSearchFieldsGeometryAndTheKeyCapsLinuxText) {
    state.select(D::VPN);
    show();
    GlobalSearchField* search = bar().searchField();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->size(), QSize(260, 34));
    EXPECT_EQ(search->field()->x(), 37);
    EXPECT_EQ(search->keyCap()->text(), shortcut(ShellCommand::FocusSearch)->label());
    EXPECT_EQ(search->keyCap()->geometry().right(), 260 - 7 - 1);
    EXPECT_EQ(search->mapTo(&bar(), QPoint(260, 0)).x(), bar().width() - 20 - 10);
    EXPECT_EQ(search->field()->accessibleName(), QStringLiteral("Qiv 搜索或输入网址"));
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("title-bar-search")).isNull());
}

TEST_F(TitleBarViewTest, ThePlaceholderHidesWhileAnInputMethodComposes) {
    state.select(D::Me);
    show();
    GlobalSearchField* search = bar().searchField();
    search->field()->setFocus();
    EXPECT_FALSE(search->placeholderLabel()->isHidden());
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(search->field(), &preedit);
    EXPECT_TRUE(search->placeholderLabel()->isHidden());
    EXPECT_TRUE(state.state().searchText.isEmpty());
    QInputMethodEvent cancel(QString(), {});
    QCoreApplication::sendEvent(search->field(), &cancel);
    QCoreApplication::processEvents();
    EXPECT_FALSE(search->placeholderLabel()->isHidden());
    QTest::keyClicks(search->field(), QStringLiteral("a"));
    EXPECT_TRUE(search->placeholderLabel()->isHidden());
}

TEST_F(TitleBarViewTest, SubmittingBlankTextChangesNothingAndPaddedTextGoesToTheBrowser) {
    state.setBrowser(&router);
    state.select(D::VPN);
    show();
    GlobalSearchField* search = bar().searchField();
    search->field()->setFocus();
    QTest::keyClicks(search->field(), QStringLiteral("  "));
    QTest::keyClick(search->field(), Qt::Key_Return);
    EXPECT_EQ(state.state().selection, D::VPN);
    EXPECT_EQ(search->field()->text(), QStringLiteral("  "));
    EXPECT_TRUE(search->field()->hasFocus());
    EXPECT_TRUE(log.isEmpty());

    search->field()->clear();
    state.setSearchText(QString());
    QTest::keyClicks(search->field(), QStringLiteral("  weather "));
    QTest::keyClick(search->field(), Qt::Key_Return);
    EXPECT_EQ(state.state().selection, D::Browser);
    EXPECT_EQ(log, QStringList{"openInput:weather"});
    EXPECT_EQ(bar().searchField(), nullptr);
}

TEST_F(TitleBarViewTest, EveryFocusRequestFocusesTheField) {
    state.select(D::Collections);
    show();
    GlobalSearchField* search = bar().searchField();
    for (int request = 0; request < 2; ++request) {
        window.setFocus();
        ASSERT_FALSE(search->field()->hasFocus());
        state.focusSearch();
        EXPECT_TRUE(search->field()->hasFocus()) << request;
    }
    state.focusSearch();
    EXPECT_TRUE(search->field()->hasFocus());
}

// The search keys select what the field holds, as a browser's address keys
// do: typing replaces it ("qiv", not "qivqiv"), whether the field had the
// keyboard or not; without a request, typing adds to it.
TEST_F(TitleBarViewTest, AFocusRequestSelectsTheOldTextSoTypingReplacesIt) {
    state.select(D::VPN);
    show();
    GlobalSearchField* search = bar().searchField();
    QLineEdit* field = search->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("qiv"));
    ASSERT_EQ(field->text(), QStringLiteral("qiv"));
    struct Case {
        const char* name;
        bool focusedBefore;
    };
    for (const Case& c : {Case{"from elsewhere", false}, Case{"already in the field", true}}) {
        SCOPED_TRACE(c.name);
        if (!c.focusedBefore) window.setFocus();
        ASSERT_EQ(field->hasFocus(), c.focusedBefore);
        state.focusSearch();
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), QStringLiteral("qiv"));
        showAndGrab(window, QStringLiteral("title-bar-search-selected"));
        QTest::keyClicks(field, QStringLiteral("qiv"));
        EXPECT_EQ(field->text(), QStringLiteral("qiv"));
        EXPECT_EQ(state.state().searchText, QStringLiteral("qiv"));
    }
    QTest::keyClicks(field, QStringLiteral(" vpn"));
    EXPECT_EQ(field->text(), QStringLiteral("qiv vpn"));
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

TEST_F(TitleBarViewTest, WithoutAMenuBarTheMenusOpenFromAButtonAtTheTrailingEnd) {
    state.select(D::VPN);
    QMenu menu;
    menu.addAction(QStringLiteral("关于 Qiv浏览器"));
    bar().setCommandMenu(&menu);
    show();
    ASSERT_NE(bar().menuButton(), nullptr);
    EXPECT_EQ(bar().menuButton()->geometry().right(), bar().width() - 20 - 1);
    EXPECT_LT(bar().searchField()->geometry().right(), bar().menuButton()->x());
    QTest::mouseClick(bar().menuButton(), Qt::LeftButton);
    QIV_ASSERT_EVENTUALLY(menu.isVisible(), 2000);
    menu.hide();
}

}  // namespace
}  // namespace qiv
