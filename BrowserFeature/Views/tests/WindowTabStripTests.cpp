#include "BrowserFeature/Views/Window/BrowserTabItem.h"
#include "BrowserFeature/Views/Window/BrowserTabStrip.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"
#include "TestSupport/Patience.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QTextDocument>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

#include <memory>

namespace qiv::test {
namespace {

using Widths = BrowserTabStrip::Widths;

TEST(BrowserTabStripRulesTest, WidthsShrinkInProportionDownToTheMinimum) {
    const struct {
        int count;
        double available;
        Widths widths;
    } rows[] = {
        {1, 500, {210, 190}},   {1, 150, {150, 135}},   {5, 1000, {210, 190}}, {5, 700, {149, 135}},
        {10, 1937, {209, 189}}, {10, 1938, {210, 190}}, {10, 1000, {107, 97}}, {20, 1000, {96, 96}},
        {3, 0, {210, 190}},     {3, -5, {210, 190}},    {0, 300, {210, 190}},  {0, -1, {210, 190}},
        {1, 10, {96, 96}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BrowserTabStrip::widths(row.count, row.available), row.widths)
            << row.count << " tabs in " << row.available;
    // The shrunk tabs and their gaps fill the row.
    const auto w = BrowserTabStrip::widths(10, 1000);
    EXPECT_EQ(w.active + 9 * w.other + 9 * 2, 998);
}

TEST(BrowserTabStripRulesTest, AvailableWidthLeavesRoomForTheButtonAndTheBadge) {
    EXPECT_EQ(BrowserTabStrip::availableWidth(1280, 8, BrowserScope::Normal), 1228);
    EXPECT_EQ(BrowserTabStrip::availableWidth(1280, 78, BrowserScope::Incognito), 1070);
}

TEST(BrowserTabStripRulesTest, TooltipShortensLongAddressesInTheMiddle) {
    const QString sixty = QString(60, QChar('a'));
    const struct {
        const char* name;
        std::optional<QUrl> url;
        QString tooltip;
    } rows[] = {
        {"no address: the title", std::nullopt, "新标签页"},
        {"compact address", QUrl("https://www.example.com/"), "example.com"},
        {"61 characters stay whole", QUrl("https://x.cn/" + QString(56, QChar('b'))),
         "x.cn/" + QString(56, QChar('b'))},
        {"62 characters are cut", QUrl("http://x.cn/" + QString(57, QChar('b'))),
         "x.cn/" + QString(35, QChar('b')) + "…" + QString(20, QChar('b'))},
        {"cut at both ends", QUrl("https://www.x.cn/" + QString(40, QChar('c')) + "/" + sixty + "/"),
         "x.cn/" + QString(35, QChar('c')) + "…" + sixty.left(20)},
    };
    for (const auto& row : rows) {
        const QString shown = BrowserTabItem::tooltip(row.url, "新标签页");
        EXPECT_EQ(shown, row.tooltip) << row.name;
        if (row.url && shown.contains("…")) EXPECT_EQ(shown.size(), 61) << row.name;
    }
}

TEST(BrowserTabStripRulesTest, LetterTileUsesTheDisplayHost) {
    const struct {
        const char* url;
        const char* letter;
    } rows[] = {
        {"https://www.example.com/", "E"},
        {"https://wikipedia.org/", "W"},
        {"http://127.0.0.1:8080/", "1"},
        // The display host, which spells a non-ASCII name in its ASCII form.
        {"https://中文.example/", "X"},
        {"https:///nohost", "·"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BrowserTabItem::letter(QUrl(QString::fromUtf8(row.url))), QString::fromUtf8(row.letter)) << row.url;
}

// A page's title reaches the tooltip of a tab without an address: shown as
// written, never as markup.
TEST(BrowserTabStripRulesTest, ATitleInTheTooltipIsShownAsWritten) {
    const QString title = QStringLiteral("<img src=\"/dev/zero\"> 标题");
    const BrowserTab tab("T1", BrowserScope::Normal, BrowserTabKind::Web, std::nullopt, title.toStdString(), false, 0,
                         Date{});
    BrowserTabItem item({.tab = tab, .title = title}, {}, BrowserPalette::forScope(BrowserScope::Normal));
    ASSERT_TRUE(Qt::mightBeRichText(item.toolTip())) << "escaped into rich text that shows the title";
    QTextDocument shown;
    shown.setHtml(item.toolTip());
    EXPECT_EQ(shown.toPlainText(), title);
    EXPECT_FALSE(item.toolTip().contains(QStringLiteral("<img")));
}

class BrowserTabStripTest : public BrowserWindowFixture {
public:
    std::unique_ptr<BrowserTabStrip> strip(BrowserSession& session, double leading = 8, bool dragsWindow = false) {
        auto result =
            std::make_unique<BrowserTabStrip>(session, leading, dragsWindow, BrowserPalette::forScope(session.scope()));
        result->resize(1280, 42);
        return result;
    }
    std::unique_ptr<BrowserSession> three() {
        return normal({web("T1", "https://a.test/", "甲"), web("T2", "https://b.test/", "乙"),
                       web("T3", "https://c.test/", "丙")},
                      "T1");
    }
    static QPoint centre(QWidget* widget) { return widget->rect().center(); }
};

TEST_F(BrowserTabStripTest, TabsSitInOrderWithTheirWidthsTitlesAndTooltips) {
    auto session = three();
    auto shown = strip(*session);
    showActive(*shown);
    const auto items = shown->tabItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->geometry(), QRect(8, 8, 210, 34));
    EXPECT_EQ(items[1]->geometry(), QRect(220, 8, 190, 34));
    EXPECT_EQ(items[2]->geometry(), QRect(412, 8, 190, 34));
    EXPECT_EQ(shown->newTabButton()->geometry(), QRect(604, 8, 34, 34));
    EXPECT_EQ(items[1]->look().title, "乙");
    EXPECT_EQ(items[1]->toolTip(), "b.test");
    EXPECT_EQ(items[1]->closeButton()->accessibleName(), "关闭标签页 乙");
    EXPECT_EQ(items[1]->closeButton()->toolTip(), "关闭标签页（Ctrl+W）");
    EXPECT_EQ(shown->newTabButton()->toolTip(), "新建标签页（Ctrl+T）");
    EXPECT_TRUE(items[0]->look().isActive);
    EXPECT_EQ(shown->badge(), nullptr);
    EXPECT_EQ(shown->scrollArea()->width(), 1280) << "no room kept for a badge";

    // A narrow strip shrinks every tab by the rule.
    shown->resize(600, 42);
    settle();
    const auto w = BrowserTabStrip::widths(3, BrowserTabStrip::availableWidth(600, 8, BrowserScope::Normal));
    EXPECT_EQ(shown->tabItems()[0]->width(), int(w.active));
    EXPECT_EQ(shown->tabItems()[1]->width(), int(w.other));
    shown->resize(1280, 42);
    session->pageDidUpdate("T1", BrowserPageUpdate{.progress = 0.3, .isLoading = true});
    EXPECT_FALSE(showAndGrab(*shown, QStringLiteral("browser-tab-strip-light")).isNull());
}

TEST_F(BrowserTabStripTest, ClickSelectsMiddleClickAndCloseButtonClose) {
    auto session = normal({web("T1", "https://a.test/", "甲"), web("T2", "https://b.test/", "乙"),
                           web("T3", "https://c.test/", "丙"), web("T4", "https://d.test/", "丁")},
                          "T1");
    auto shown = strip(*session);
    showActive(*shown);
    QTest::mouseClick(shown->tabItem("T2"), Qt::LeftButton, {}, centre(shown->tabItem("T2")));
    EXPECT_EQ(session->group().activeTabID(), "T2");
    EXPECT_TRUE(shown->tabItem("T2")->look().isActive);
    EXPECT_EQ(shown->tabItem("T2")->width(), 210);

    QTest::mouseClick(shown->tabItem("T3"), Qt::MiddleButton, {}, centre(shown->tabItem("T3")));
    settle();
    EXPECT_EQ(tabIDs(*session), (std::vector<std::string>{"T1", "T2", "T4"}));
    EXPECT_EQ(shown->tabItem("T3"), nullptr);

    // The middle button closes also over the close button; the primary one there only closes.
    auto* close = shown->tabItem("T4")->closeButton();
    QTest::mouseClick(close, Qt::MiddleButton, {}, centre(close));
    settle();
    EXPECT_EQ(tabIDs(*session), (std::vector<std::string>{"T1", "T2"}));
    close = shown->tabItem("T1")->closeButton();
    QTest::mouseClick(close, Qt::LeftButton, {}, centre(close));
    settle();
    EXPECT_EQ(tabIDs(*session), (std::vector<std::string>{"T2"}));
    EXPECT_EQ(session->group().activeTabID(), "T2") << "the close button does not select";

    QTest::mouseClick(shown->newTabButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(session->group().tabs().size(), 2u);
    EXPECT_FALSE(session->activeTab()->url);
    // A blank active tab: the button only asks for the address field.
    const auto serial = session->state().focusRequest.serial;
    QTest::mouseClick(shown->newTabButton(), Qt::LeftButton);
    EXPECT_EQ(session->group().tabs().size(), 2u);
    EXPECT_EQ(session->state().focusRequest,
              (BrowserFocusRequest{BrowserFocusRequest::Target::AddressBar, serial + 1}));
}

TEST_F(BrowserTabStripTest, DraggingATabOverAnotherMovesItThere) {
    const struct {
        const char* name;
        std::string dragged;
        std::string target;
        std::vector<std::string> order;
    } rows[] = {
        {"right", "T1", "T3", {"T2", "T3", "T1", "T4"}},
        {"left", "T4", "T2", {"T1", "T4", "T2", "T3"}},
        {"over itself", "T2", "T2", {"T1", "T2", "T3", "T4"}},
    };
    for (const auto& row : rows) {
        auto session = normal({web("T1", "https://a.test/"), web("T2", "https://b.test/"), web("T3", "https://c.test/"),
                               web("T4", "https://d.test/")},
                              "T1");
        auto shown = strip(*session);
        showActive(*shown);
        auto* dragged = shown->tabItem(row.dragged);
        auto* target = shown->tabItem(row.target);
        const QPoint start = centre(dragged);
        QTest::mousePress(dragged, Qt::LeftButton, {}, start);
        QTest::mouseMove(dragged, start + QPoint(QApplication::startDragDistance() + 2, 0));
        EXPECT_EQ(shown->draggingID(), row.dragged) << row.name;
        QTest::mouseMove(dragged, dragged->mapFromGlobal(target->mapToGlobal(centre(target))));
        EXPECT_EQ(tabIDs(*session), row.order) << row.name << ": moved while dragging, before the drop";
        QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->mapFromGlobal(QCursor::pos()));
        EXPECT_EQ(shown->draggingID(), std::nullopt) << row.name;
        EXPECT_EQ(tabIDs(*session), row.order) << row.name;
        EXPECT_EQ(session->group().activeTabID(), "T1") << row.name << ": a drag selects nothing";
        std::vector<std::string> shownOrder;
        for (auto* item : shown->tabItems()) shownOrder.push_back(item->tabID());
        EXPECT_EQ(shownOrder, row.order) << row.name;
    }
}

TEST_F(BrowserTabStripTest, ContextMenuClosesOthersInOrderAndReopens) {
    auto session = three();
    auto shown = strip(*session);
    showActive(*shown);
    auto menu = shown->contextMenu("T2");
    EXPECT_EQ(menuTexts(*menu), (QStringList{"关闭标签页", "关闭其他标签页", "-", "重新打开关闭的标签页"}));
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    EXPECT_FALSE(menu->actions()[3]->isEnabled()) << "nothing closed yet";

    // The window's context-menu request on a tab opens its menu as a popup.
    auto* third = shown->tabItem("T3");
    QContextMenuEvent request(QContextMenuEvent::Mouse, centre(third), third->mapToGlobal(centre(third)));
    QApplication::sendEvent(third, &request);
    settle();
    QMenu* popup = nullptr;
    for (auto* candidate : shown->findChildren<QMenu*>())
        if (candidate->isVisible()) popup = candidate;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menuTexts(*popup), menuTexts(*menu));
    popup->close();
    settle();

    factory.log->calls.clear();
    trigger(*menu, "关闭其他标签页");
    settle();
    EXPECT_EQ(tabIDs(*session), (std::vector<std::string>{"T2"}));
    std::vector<std::string> tornDown;
    for (const auto& call : factory.log->calls)
        if (call.ends_with(" tearDown")) tornDown.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(tornDown, (std::vector<std::string>{"T1"})) << "only the first tab had a live page";
    EXPECT_EQ(session->state().closedTabs.entries().size(), 2u);
    EXPECT_EQ(session->state().closedTabs.entries().back().url, url("https://c.test/")) << "first, then third";

    auto alone = shown->contextMenu("T2");
    EXPECT_FALSE(alone->actions()[1]->isEnabled()) << "one tab: nothing else to close";
    ASSERT_TRUE(alone->actions()[3]->isEnabled());
    trigger(*alone, "重新打开关闭的标签页");
    settle();
    ASSERT_EQ(session->group().tabs().size(), 2u);
    EXPECT_EQ(session->activeTab()->url, url("https://c.test/"));
}

TEST_F(BrowserTabStripTest, ClosingABlankTabLeavesReopenDisabledAndTheMenuActsOnItsOwnTab) {
    auto session = normal({web("T1", "https://a.test/"), blank("T2")}, "T1");
    auto shown = strip(*session);
    showActive(*shown);
    auto menu = shown->contextMenu("T2");
    trigger(*menu, "关闭标签页");
    settle();
    EXPECT_EQ(tabIDs(*session), (std::vector<std::string>{"T1"})) << "the clicked tab, not the active one";
    EXPECT_FALSE(shown->contextMenu("T1")->actions()[3]->isEnabled());
}

TEST_F(BrowserTabStripTest, HoverFollowsTheLastTabEnteredAndIgnoresAClosedOne) {
    auto session = three();
    auto shown = strip(*session);
    showActive(*shown);
    QTest::mouseMove(shown->tabItem("T2"), centre(shown->tabItem("T2")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->hovered() == "T2"; }, test::patienceMs));
    EXPECT_EQ(shown->hovered(), "T2");
    EXPECT_TRUE(shown->tabItem("T2")->look().isHovered);
    QTest::mouseMove(shown->tabItem("T3"), centre(shown->tabItem("T3")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->hovered() == "T3"; }, test::patienceMs));
    EXPECT_EQ(shown->hovered(), "T3");
    EXPECT_FALSE(shown->tabItem("T2")->look().isHovered);
    QColor hover = pixel(*shown, shown->tabItem("T3")->geometry().center() + QPoint(0, 14));
    EXPECT_TRUE(colorsClose(hover, BrowserPalette::light().hoverBackground.color(), 2)) << hover.name().toStdString();
    session->closeTab("T3");
    settle();
    EXPECT_EQ(shown->hovered(), "T3") << "names the closed tab, which matches nothing";
    for (auto* item : shown->tabItems()) EXPECT_FALSE(item->look().isHovered);
}

TEST_F(BrowserTabStripTest, IncognitoStripKeepsRoomForTheBadgeAndShowsTheGlyph) {
    auto session = incognito({"https://a.test/", "https://b.test/"});
    session->newTab();
    auto shown = strip(*session, 78, true);
    showActive(*shown);
    ASSERT_NE(shown->badge(), nullptr);
    EXPECT_EQ(shown->badge()->geometry(), QRect(1280 - 12 - 80, 12, 80, 26));
    EXPECT_EQ(shown->scrollArea()->width(), 1280 - 88);
    EXPECT_EQ(shown->tabItems().front()->x(), 78);
    EXPECT_TRUE(shown->tabItems().back()->look().incognitoGlyph);
    EXPECT_EQ(shown->tabItems().back()->look().title, "无痕标签页");
    EXPECT_FALSE(showAndGrab(*shown, QStringLiteral("browser-tab-strip-incognito")).isNull());

    // Many tabs reach the minimum width and the row scrolls, never under the badge.
    for (int i = 0; i < 14; ++i) session->open(url("https://many.test/"), std::nullopt, BrowserOpenDisposition::NewTab);
    settle();
    EXPECT_EQ(shown->tabItems().front()->width(), 96);
    EXPECT_GT(shown->scrollArea()->widget()->width(), shown->scrollArea()->viewport()->width());
    EXPECT_LE(shown->scrollArea()->geometry().right(), 1280 - 88);
}

TEST_F(BrowserTabStripTest, PressingTheEmptyStripMovesAWindowOfItsOwn) {
    for (const bool dragsWindow : {true, false}) {
        auto session = three();
        auto shown = strip(*session, dragsWindow ? 78 : 8, dragsWindow);
        int moves = 0;
        shown->startSystemMove = [&](QWindow& window) {
            EXPECT_EQ(&window, shown->windowHandle());
            ++moves;
            return true;
        };
        showActive(*shown);
        // The empty part after the new-tab button, on the row inside the scroll area.
        QWidget* row = shown->scrollArea()->widget();
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(1000, 20));
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(1000, 20));
        // A press on a tab selects it and moves nothing.
        QTest::mouseClick(shown->tabItem("T2"), Qt::LeftButton, {}, centre(shown->tabItem("T2")));
        EXPECT_EQ(moves, dragsWindow ? 1 : 0) << dragsWindow;
        EXPECT_EQ(session->group().activeTabID(), "T2");
    }
}

}  // namespace
}  // namespace qiv::test
