#include "BrowserFeature/Views/Menu/BrowserMenuPanel.h"
#include "BrowserFeature/Views/Menu/SubmenuPanel.h"
#include "BrowserFeature/Views/Menu/ZoomRow.h"
#include "BrowserFeature/Views/tests/BrowserMenuFixture.h"
#include "BrowserFeature/Views/tests/BrowserSheetsFixture.h"
#include "TestSupport/Patience.h"

#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>

#include <functional>

namespace qiv::test {
namespace {

using I = BrowserMenuItem;

class BrowserMenuPanelTest : public BrowserMenuFixture {
public:
    // The panel over a window of 900 × 600, under a menu button at its top right.
    void build(BrowserSession& session, std::optional<BrowserMenuAccount> account = signedIn) {
        panel.reset();
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        session.setMenuAccount(account);
        session.setTranslation(&translation);
        const auto& palette = BrowserPalette::forScope(session.scope());
        window->setStyleSheet(QStringLiteral("background: %1").arg(palette.contentBackground.hex()));
        panel = std::make_unique<BrowserMenuPanel>(session, palette, window.get());
        panel->placeUnder(menuButton);
        panel->show();
        closes = 0;
        QObject::connect(panel.get(), &BrowserMenuPanel::closeRequested, [this] { ++closes; });
    }
    void show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), qiv::test::patienceMs));
    }
    // The submenu's top, from the panel's top edge.
    int submenuTop() const {
        auto* sub = panel->submenuPanel();
        return sub->geometry().top() + sub->panelRect().top() - panel->panelRect().top();
    }

    static inline const BrowserMenuAccount signedIn{QStringLiteral("lin"), QStringLiteral("专业版 · 已连接")};
    const QRectF menuButton{850, 59, 32, 32};

    HeldAssist assist;
    FakeConsentStore consents;
    BrowserTranslationModel translation{assist, consents, [] { return AppConfig::defaults(); },
                                        [] { return std::optional<QString>(QStringLiteral("u1")); },
                                        [](DataSharingConsent, bool, QString) -> QCoro::Task<void> { co_return; }};
    std::unique_ptr<QWidget> window;
    std::unique_ptr<BrowserMenuPanel> panel;
    int closes = 0;
};

TEST_F(BrowserMenuPanelTest, SitsUnderTheMenuButtonAndShowsTheSectionsInOrder) {
    const auto session = showing(Page::Web);
    build(*session);
    const QRect main = panel->panelRect().translated(panel->pos());
    EXPECT_EQ(main.right() + 1, 883) << "one point past the button's trailing edge";
    EXPECT_EQ(main.top(), 96) << "4.5 points below the button (95.5), rounded";
    EXPECT_EQ(main.size(), QSize(300, 501));
    EXPECT_EQ(panel->accessibleName(), "浏览器菜单");

    QStringList names;
    for (const auto item : allBrowserMenuItems)
        if (auto* row = panel->rowButton(item)) names << row->accessibleName();
    EXPECT_EQ(names, (QStringList{"新建标签页，Ctrl+T", "新建无痕窗口，Ctrl+Shift+N", "历史记录，Ctrl+Y",
                                  "下载内容，Ctrl+J", "书签", "翻译此页", "在页面中查找，Ctrl+F", "打印、保存和分享",
                                  "浏览器设置", "清除浏览数据，Ctrl+Shift+Backspace"}));
    EXPECT_EQ(BrowserMenuPanel::trailingMark(I::History), "Ctrl+Y  ›");
    EXPECT_EQ(BrowserMenuPanel::trailingMark(I::Bookmarks), "›");
    EXPECT_EQ(BrowserMenuPanel::trailingMark(I::Settings), "");
    for (const auto item : allBrowserMenuItems) {
        if (auto* row = panel->rowButton(item)) {
            const QRect frame = row->geometry().translated(-panel->panelRect().topLeft());
            EXPECT_EQ(frame, QRect(7, int(BrowserMenuLayout::rowTop(item, panel->context())), 286, 36)) << toWire(item);
        }
    }
    EXPECT_EQ(panel->zoomRow()->geometry().translated(-panel->panelRect().topLeft()), QRect(7, 256, 286, 40));
}

TEST_F(BrowserMenuPanelTest, IncognitoHasNoHeaderAndNoClearData) {
    const auto session = showing(Page::Web, BrowserScope::Incognito);
    build(*session);
    EXPECT_EQ(panel->accountHeader(), nullptr);
    EXPECT_EQ(panel->rowButton(I::ClearData), nullptr);
    EXPECT_NE(panel->rowButton(I::Settings), nullptr);
    EXPECT_EQ(panel->panelRect().height(), 414);
}

TEST_F(BrowserMenuPanelTest, EnablingAndTooltipsComeFromTheModelOnEachPage) {
    const QString onWebPage = QStringLiteral("在网页上可用");
    const QString later = QStringLiteral("该功能将在后续版本提供");
    const struct {
        const char* name;
        Page page;
        bool translationAvailable;
        bool enabled;
        QString translateHelp;
    } rows[] = {
        {"web page", Page::Web, true, true, ""},
        {"new-tab page", Page::NewTab, true, false, onWebPage},
        {"internal page", Page::Internal, true, false, onWebPage},
        {"translation switched off", Page::Web, false, true, later},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        translation.updateAvailability(row.translationAvailable);
        const auto session = showing(row.page);
        build(*session);
        EXPECT_EQ(panel->rowButton(I::Translate)->isEnabled(), row.enabled && row.translationAvailable);
        EXPECT_EQ(panel->rowButton(I::Translate)->toolTip(), row.translateHelp);
        for (const auto item : {I::Find, I::PrintShare}) {
            EXPECT_EQ(panel->rowButton(item)->isEnabled(), row.enabled) << toWire(item);
            EXPECT_EQ(panel->rowButton(item)->toolTip(), row.enabled ? "" : onWebPage) << toWire(item);
        }
        for (const auto item :
             {I::NewTab, I::NewIncognitoWindow, I::History, I::Downloads, I::Bookmarks, I::Settings, I::ClearData}) {
            EXPECT_TRUE(panel->rowButton(item)->isEnabled()) << toWire(item);
            EXPECT_EQ(panel->rowButton(item)->toolTip(), "") << toWire(item);
        }
        EXPECT_EQ(panel->zoomRow()->zoomInButton()->isEnabled(), row.enabled);
        // A disabled row ignores the click and keeps the menu open.
        if (!row.enabled) {
            click(panel->rowButton(I::Find));
            EXPECT_FALSE(session->state().find.isVisible);
            EXPECT_EQ(closes, 0);
        }
    }
}

TEST_F(BrowserMenuPanelTest, TheAccountHeaderFallsBackToQAndRunsItsActionThenCloses) {
    const struct {
        const char* name;
        BrowserMenuAccount account;
        QString avatar;
        QString accessibleName;
    } rows[] = {
        {"empty name", {"", std::nullopt}, "Q", "，"},
        {"name only", {"lin", std::nullopt}, "L", "lin，"},
        {"name and status", signedIn, "L", "lin，专业版 · 已连接"},
    };
    const auto session = showing(Page::Web);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build(*session, row.account);
        ASSERT_NE(panel->accountHeader(), nullptr);
        EXPECT_EQ(panel->avatarText(), row.avatar);
        EXPECT_EQ(panel->accountHeader()->accessibleName(), row.accessibleName);
        EXPECT_EQ(panel->accountHeader()->toolTip(), "个人中心");
    }
    click(panel->accountHeader());
    EXPECT_EQ(calls, (std::vector<std::string>{"openAccount"}));
    EXPECT_EQ(closes, 1);
    // Without the window's action it only closes.
    session->setActions({});
    click(panel->accountHeader());
    EXPECT_EQ(closes, 2);
    build(*session, std::nullopt);
    EXPECT_EQ(panel->accountHeader(), nullptr);
    EXPECT_EQ(panel->avatarText(), "");
}

TEST_F(BrowserMenuPanelTest, HoverOpensSubmenusAtTheirRowsAndOtherRowsCloseThem) {
    const struct {
        const char* name;
        std::optional<BrowserMenuAccount> account;
        int history, bookmarks, printShare;
    } rows[] = {
        {"with the header", signedIn, 139, 211, 377},
        {"without it", std::nullopt, 88, 160, 326},
    };
    const auto session = showing(Page::Web);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build(*session, row.account);
        enter(panel->rowButton(I::History));
        EXPECT_EQ(panel->submenu(), I::History);
        EXPECT_TRUE(panel->submenuPanel()->isVisibleTo(panel.get()));
        EXPECT_EQ(submenuTop(), row.history);
        EXPECT_EQ(panel->submenuPanel()->geometry().left() + panel->submenuPanel()->panelRect().left(),
                  panel->panelRect().left() - 264);
        // On the way into the submenu the row stays lit.
        leave(panel->rowButton(I::History));
        EXPECT_EQ(panel->submenu(), I::History);
        EXPECT_TRUE(panel->isLit(I::History));
        enter(panel->rowButton(I::Bookmarks));
        EXPECT_EQ(panel->submenu(), I::Bookmarks);
        EXPECT_EQ(submenuTop(), row.bookmarks);
        EXPECT_FALSE(panel->isLit(I::History));
        enter(panel->rowButton(I::PrintShare));
        EXPECT_EQ(submenuTop(), row.printShare);
        enter(panel->rowButton(I::Downloads));
        EXPECT_EQ(panel->submenu(), std::nullopt);
        EXPECT_FALSE(panel->submenuPanel()->isVisibleTo(panel.get()));
    }
    // A click opens the submenu or keeps it open, never closes it; the menu stays open.
    click(panel->rowButton(I::History));
    EXPECT_EQ(panel->submenu(), I::History);
    click(panel->rowButton(I::History));
    EXPECT_EQ(panel->submenu(), I::History);
    click(panel->rowButton(I::Bookmarks));
    EXPECT_EQ(panel->submenu(), I::Bookmarks);
    EXPECT_EQ(closes, 0);
}

TEST_F(BrowserMenuPanelTest, TheRealPointerMovingOntoASubmenuRowAndClickingAtOnceLeavesItOpen) {
    const auto session = showing(Page::Web);
    build(*session);
    show();
    const auto at = [&](I item) { return panel->rowButton(item)->geometry().translated(panel->pos()).center(); };
    for (const I item : {I::History, I::Bookmarks, I::History}) {
        SCOPED_TRACE(static_cast<int>(item));
        // The hover opens the submenu first; the click that follows keeps it.
        QTest::mouseMove(window.get(), at(item));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->submenu() == item; }, test::patienceMs));
        QTest::mouseClick(panel->rowButton(item), Qt::LeftButton);
        EXPECT_EQ(panel->submenu(), item);
        EXPECT_TRUE(panel->submenuPanel()->isVisible());
        EXPECT_TRUE(panel->isLit(item));
    }
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-menu-history-clicked")).isNull());
    // Off the rows before the window goes, so the next window starts with no row under the pointer.
    QTest::mouseMove(window.get(), QPoint(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->hovered(); }, test::patienceMs));
    QCursor::setPos(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([] { return QCursor::pos() == QPoint(0, 0); }, test::patienceMs));
}

TEST_F(BrowserMenuPanelTest, OnTheNewTabPageHoveringTheDisabledSubmenuRowClosesTheOpenOne) {
    const auto session = showing(Page::NewTab);
    build(*session);
    enter(panel->rowButton(I::Bookmarks));
    EXPECT_EQ(panel->submenu(), I::Bookmarks);
    EXPECT_FALSE(panel->submenuPanel()->rowButton("bookmark:add")->isEnabled());
    enter(panel->rowButton(I::PrintShare));
    EXPECT_EQ(panel->submenu(), std::nullopt);
    EXPECT_FALSE(panel->isLit(I::PrintShare));
    click(panel->rowButton(I::PrintShare));
    EXPECT_EQ(panel->submenu(), std::nullopt);
}

TEST_F(BrowserMenuPanelTest, TheRealPointerReachesDisabledRowsToo) {
    const auto session = showing(Page::NewTab);
    build(*session);
    show();
    const auto at = [&](I item) { return panel->rowButton(item)->geometry().translated(panel->pos()).center(); };
    QTest::mouseMove(window.get(), at(I::History));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->submenu() == I::History; }, test::patienceMs));
    QTest::mouseMove(window.get(), at(I::PrintShare));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->hovered() == I::PrintShare; }, test::patienceMs));
    EXPECT_EQ(panel->submenu(), std::nullopt);
    // Where no row is, so later tests start with the pointer elsewhere; the
    // window system has it there once it says so.
    QCursor::setPos(QPoint(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([] { return QCursor::pos() == QPoint(0, 0); }, test::patienceMs));
}

TEST_F(BrowserMenuPanelTest, ACommandRowClosesThenActs) {
    using Check = std::function<void(BrowserSession&)>;
    const struct {
        const char* name;
        I item;
        Check check;
    } rows[] = {
        {"new tab", I::NewTab, [](BrowserSession& s) { EXPECT_EQ(s.normalTabs().size(), 3U); }},
        {"incognito window", I::NewIncognitoWindow,
         [this](BrowserSession&) { EXPECT_EQ(calls, std::vector<std::string>{"openIncognito -"}); }},
        {"downloads", I::Downloads,
         [](BrowserSession& s) { EXPECT_EQ(s.activeInternalPage(), BrowserInternalPage::Downloads); }},
        {"translate", I::Translate,
         [](BrowserSession& s) { EXPECT_EQ(s.state().modal->kind, BrowserModal::Kind::Translation); }},
        {"find", I::Find, [](BrowserSession& s) { EXPECT_TRUE(s.state().find.isVisible); }},
        {"settings", I::Settings,
         [](BrowserSession& s) { EXPECT_EQ(s.state().modal->kind, BrowserModal::Kind::Settings); }},
        {"clear data", I::ClearData,
         [](BrowserSession& s) { EXPECT_EQ(s.state().modal->kind, BrowserModal::Kind::ClearData); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        const auto session = showing(Page::Web);
        build(*session);
        // Closing comes first: the session has not acted yet when the host hears of it.
        std::optional<BrowserSession::State> atClose;
        QObject::connect(panel.get(), &BrowserMenuPanel::closeRequested, [&] { atClose = session->state(); });
        const auto before = session->state();
        click(panel->rowButton(row.item));
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(atClose, before);
        row.check(*session);
        turn();
    }
}

TEST_F(BrowserMenuPanelTest, SubmenuEntriesCloseThenAct) {
    library.recordVisit(url("https://h.example/x"), "History page", clock.now());
    using Check = std::function<void(BrowserSession&)>;
    const struct {
        const char* name;
        I submenu;
        QString id;
        Check check;
    } rows[] = {
        {"history entry", I::History, "h:https://h.example/x",
         [](BrowserSession& s) { EXPECT_EQ(s.displayedURL(), QUrl("https://h.example/x")); }},
        {"all history", I::History, "history:all",
         [this](BrowserSession&) { EXPECT_EQ(calls, std::vector<std::string>{"showLibrary history"}); }},
        {"add bookmark", I::Bookmarks, "bookmark:add",
         [](BrowserSession& s) { EXPECT_EQ(s.state().modal->kind, BrowserModal::Kind::Bookmark); }},
        {"all bookmarks", I::Bookmarks, "bookmark:all",
         [this](BrowserSession&) { EXPECT_EQ(calls, std::vector<std::string>{"showLibrary bookmarks"}); }},
        {"print", I::PrintShare, "print",
         [this](BrowserSession&) { EXPECT_EQ(factory.log->calls.back(), "A printPage"); }},
        {"PDF", I::PrintShare, "pdf", [this](BrowserSession&) { EXPECT_EQ(factory.log->calls.back(), "A pdfData"); }},
        {"copy link", I::PrintShare, "copy",
         [](BrowserSession& s) {
             EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://a.example/");
             EXPECT_EQ(s.state().notice->text, "链接已复制");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        QGuiApplication::clipboard()->clear();
        const auto session = showing(Page::Web);
        build(*session);
        panel->setSubmenu(row.submenu);
        auto* entry = panel->submenuPanel()->rowButton(row.id);
        ASSERT_NE(entry, nullptr);
        click(entry);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(panel->submenu(), std::nullopt);
        row.check(*session);
        turn();
    }
}

TEST_F(BrowserMenuPanelTest, ShareOpensASmallMenuThatCopiesOrMailsTheAddress) {
    // The mail goes through the application's one opener, never to the desktop directly.
    std::vector<QUrl> opened;
    bool opens = true;
    openExternal = [&](const QUrl& url) {
        opened.push_back(url);
        return opens;
    };
    const auto session = showing(Page::Web);
    build(*session);
    show();
    panel->setSubmenu(I::PrintShare);
    click(panel->submenuPanel()->rowButton("share"));
    EXPECT_EQ(closes, 1);
    auto menus = window->findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menuTexts(*menus[0]), (QStringList{"拷贝链接", "用邮件发送"}));
    trigger(*menus[0], "用邮件发送");
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), "mailto:?body=https%3A%2F%2Fa.example%2F");
    trigger(*menus[0], "拷贝链接");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://a.example/");
    EXPECT_EQ(session->state().notice->text, "链接已复制");
    // An opener that refuses: the page says so instead of nothing happening.
    opens = false;
    trigger(*menus[0], "用邮件发送");
    EXPECT_EQ(opened.size(), 2U);
    ASSERT_TRUE(session->state().notice.has_value());
    EXPECT_EQ(session->state().notice->text, "没有可打开此链接的应用");
    menus[0]->close();
}

TEST_F(BrowserMenuPanelTest, EscapeAndAClickBesideThePanelsAskToClose) {
    const auto session = showing(Page::Web);
    build(*session);
    show();
    enter(panel->rowButton(I::History));
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(panel->submenu(), std::nullopt) << "closing clears the submenu";
    // The submenu's room is empty now: a click there is outside the menu.
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->panelRect().topLeft() + QPoint(-100, 40));
    EXPECT_EQ(closes, 2);
    // A click on the panel's own inset is inside.
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->panelRect().topLeft() + QPoint(3, 3));
    EXPECT_EQ(closes, 2);
}

TEST_F(BrowserMenuPanelTest, ScreenshotsPerPalette) {
    library.recordVisit(url("https://news.example/today"), "今日新闻", clock.now());
    library.recordVisit(url("https://docs.example/guide"), "使用指南", clock.now() + std::chrono::seconds(1));
    const struct {
        const char* name;
        BrowserScope scope;
        Page page;
    } rows[] = {
        {"browser-menu-light", BrowserScope::Normal, Page::Web},
        {"browser-menu-incognito", BrowserScope::Incognito, Page::NewTab},
    };
    // Where no row is: a real pointer over a row would move the hover.
    QCursor::setPos(QPoint(0, 0));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto session = showing(row.page, row.scope);
        build(*session);
        const auto& palette = BrowserPalette::forScope(row.scope);
        enter(panel->rowButton(I::History));
        enter(panel->submenuPanel()->rowButton("history:all"));
        const QImage grab = showAndGrab(*window, QString::fromLatin1(row.name));
        ASSERT_FALSE(grab.isNull());
        // The history row is lit while the pointer is in its submenu; a row at rest is not.
        const QRect historyRow = panel->rowButton(I::History)->geometry().translated(panel->pos());
        const QRect findRow = panel->rowButton(I::Find)->geometry().translated(panel->pos());
        EXPECT_TRUE(
            colorsClose(pixel(*window, historyRow.topLeft() + QPointF(150, 2)), palette.hoverBackground.color(), 3));
        EXPECT_TRUE(
            colorsClose(pixel(*window, findRow.topLeft() + QPointF(150, 2)), palette.panelBackground.color(), 3));
        EXPECT_FALSE(colorsClose(palette.hoverBackground.color(), palette.panelBackground.color(), 3));
        window->hide();
    }
}

}  // namespace
}  // namespace qiv::test
