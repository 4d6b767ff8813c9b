#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "BrowserFeature/WebEngine/tests/EngineTestReplies.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Views/QivModalLayer.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/Engine/tests/EngineContainerFixture.h"
#include "QivBrowser/Lifecycle/EngineDrawingSurface.h"
#include "SettingsFeature/Promotions/PromotionPresentation.h"
#include "SettingsFeature/Promotions/PromotionSchedule.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qiv::test {
namespace {

// The main window's shell and its commands over the container on the real
// engine, a page from a loopback server shown in the browser.
class ShellKeysEndToEnd : public EngineContainerFixture {
public:
    void SetUp() override {
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        server.on("GET", "/page", [](const ReceivedRequest&) {
            return htmlReply(
                "<html><head><title>缩放</title></head><body><h1>缩放页面</h1>"
                "<p>Ctrl+= Ctrl++ Ctrl+- Ctrl+0</p></body></html>");
        });
    }

    // Real key presses from the X server, as a keyboard with the US layout
    // sends them: "ctrl+plus" presses Shift and the = key.
    // Pages titled by their path without its slash.
    void serveTitledPages(std::initializer_list<const char*> paths) {
        for (const char* path : paths) {
            server.on("GET", path, [path](const ReceivedRequest&) {
                return htmlReply("<html><head><title>" + std::string(path + 1) + "</title></head><body><h1>" +
                                 std::string(path + 1) + "</h1></body></html>");
            });
        }
    }

    void press(const char* keys) {
        ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("key"), QString::fromLatin1(keys)}), 0) << keys;
    }

    // Each key changes the page's zoom the way its command does.
    void expectZoomKeysWork(BrowserSession& browser, const char* where) {
        SCOPED_TRACE(where);
        browser.documentCommands().resetZoom();
        ASSERT_TRUE(test::waitOnEvents([&] { return browser.activeZoom() == 1.0; }, patienceMs));
        double before = browser.activeZoom();
        for (const char* keys : {"ctrl+equal", "ctrl+plus", "ctrl+KP_Add"}) {
            press(keys);
            EXPECT_TRUE(test::waitOnEvents([&] { return browser.activeZoom() > before; }, patienceMs)) << keys;
            before = browser.activeZoom();
        }
        press("ctrl+minus");
        EXPECT_TRUE(test::waitOnEvents([&] { return browser.activeZoom() < before; }, patienceMs)) << "ctrl+minus";
        press("ctrl+0");
        EXPECT_TRUE(test::waitOnEvents([&] { return browser.activeZoom() == 1.0; }, patienceMs)) << "ctrl+0";
    }

    // Keys typed as a quick typist types them, from the X server.
    void type(const QString& text) {
        ASSERT_EQ(
            QProcess::execute(xdotool, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}),
            0)
            << text.toStdString();
    }

    // The main window over the shell, with the browser shown and active.
    struct MainWindowParts {
        QWidget window;
        std::unique_ptr<ShellCommands> commands;
    };
    std::unique_ptr<MainWindowParts> showMainWindow() {
        ShellState& shell = container->shell();
        auto parts = std::make_unique<MainWindowParts>();
        parts->window.resize(1280, 800);
        auto* main = new MainShellView(shell, container->appVersion(), container->pageBuilder(), &parts->window);
        main->setGeometry(0, 0, 1280, 800);
        parts->commands = std::make_unique<ShellCommands>(
            shell, parts->window,
            ShellCommands::Application{.hide = [] {},
                                       .quit = [] {},
                                       .showMainWindow = [] {},
                                       .keyWindow = [] { return QApplication::activeWindow(); }});
        shell.select(SidebarDestination::Browser);
        container->browser().setVisible(true);
        parts->window.show();
        return parts;
    }

    // The field with the keyboard, once it holds `text`.
    ::testing::AssertionResult fieldHolds(const QString& text) {
        const auto holds = [&] {
            const auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return field && field->text() == text;
        };
        if (test::waitOnEvents(holds, patienceMs)) return ::testing::AssertionSuccess();
        const auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return ::testing::AssertionFailure() << "the field with the keyboard holds "
                                             << (field ? field->text().toStdString() : std::string("(no field)"));
    }

    // The session's active tab has committed `url` and finished loading it.
    static ::testing::AssertionResult loaded(BrowserSession& session, const QUrl& url) {
        const auto done = [&] {
            const auto runtime = session.activeRuntime();
            return runtime.committedURL == url && !runtime.isLoading && !runtime.error;
        };
        if (test::waitOnEvents(done, patienceMs)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the active tab did not load " << url.toString().toStdString();
    }

    QString xdotool;
    LocalHTTPServer server;
};

// Ctrl+=, Ctrl++ (Shift and =), Ctrl+- and Ctrl+0, pressed on the keyboard,
// zoom the page with the page focused and with the address field focused.
TEST_F(ShellKeysEndToEnd, ZoomKeysActOnThePageAndFromTheAddressField) {
    build();
    ShellState& shell = container->shell();
    QWidget window;
    window.resize(1280, 800);
    auto* main = new MainShellView(shell, container->appVersion(), container->pageBuilder(), &window);
    main->setGeometry(0, 0, 1280, 800);
    ShellCommands commands(shell, window,
                           ShellCommands::Application{.hide = [] {},
                                                      .quit = [] {},
                                                      .showMainWindow = [] {},
                                                      .keyWindow = [] { return QApplication::activeWindow(); }});
    shell.select(SidebarDestination::Browser);
    BrowserSession& browser = container->browser();
    browser.setVisible(true);
    browser.submit(server.url("/page").toString(), BrowserOpenDisposition::CurrentTab);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));

    QWebEngineView* view = nullptr;
    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            view = window.findChild<QWebEngineView*>();
            return view && view->isVisible() && view->title() == QStringLiteral("缩放");
        },
        patienceMs));
    view->setFocus();
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()); }, patienceMs));
    expectZoomKeysWork(browser, "page");
    press("ctrl+equal");
    ASSERT_TRUE(test::waitOnEvents([&] { return browser.activeZoom() > 1.0; }, patienceMs));
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("shell-keys-page-zoomed")).isNull());

    press("ctrl+l");
    ASSERT_TRUE(test::waitOnEvents([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; },
                                   patienceMs));
    expectZoomKeysWork(browser, "address field");
    EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the field keeps the focus";
}

// An address typed at once after Ctrl+T, and at once into a new incognito
// window, reaches the field whole, and Return loads it: no key is lost while
// the page and the window are made ahead.
TEST_F(ShellKeysEndToEnd, KeysTypedAtOnceAfterANewTabOrIncognitoWindowLandInTheFieldAndTheAddressLoads) {
    build();
    for (const char* path : {"/tab", "/incognito"}) {
        server.on("GET", path, [](const ReceivedRequest&) {
            return htmlReply("<html><head><title>输入</title></head><body><h1>输入的地址</h1></body></html>");
        });
    }
    const auto parts = showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parts->window, qiv::test::patienceMs));
    parts->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parts->window, qiv::test::patienceMs));
    BrowserSession& browser = container->browser();

    const QString tabAddress = server.url("/tab").toString();
    press("ctrl+t");
    type(tabAddress);
    EXPECT_TRUE(fieldHolds(tabAddress)) << "after Ctrl+T";
    EXPECT_FALSE(showAndGrab(parts->window, QStringLiteral("shell-keys-typed-after-new-tab")).isNull());
    press("Return");
    EXPECT_TRUE(loaded(browser, server.url("/tab")));
    EXPECT_FALSE(showAndGrab(parts->window, QStringLiteral("shell-keys-new-tab-loaded")).isNull());

    IncognitoWindowController& incognito = container->browserBridge().incognito();
    press("ctrl+shift+n");
    ASSERT_TRUE(
        test::waitOnEvents([&] { return incognito.window() && incognito.window()->isActiveWindow(); }, patienceMs))
        << "the incognito window takes the keyboard";
    const QString incognitoAddress = server.url("/incognito").toString();
    type(incognitoAddress);
    EXPECT_TRUE(fieldHolds(incognitoAddress)) << "in the new incognito window";
    EXPECT_TRUE(incognito.window()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(showAndGrab(*incognito.window(), QStringLiteral("shell-keys-typed-in-incognito")).isNull());
    press("Return");
    ASSERT_NE(incognito.session(), nullptr);
    EXPECT_TRUE(loaded(*incognito.session(), server.url("/incognito")));
    EXPECT_FALSE(showAndGrab(*incognito.window(), QStringLiteral("shell-keys-incognito-loaded")).isNull());
    EXPECT_EQ(browser.activeRuntime().committedURL, server.url("/tab")) << "the main window kept its page";
    incognito.close();
}

// A layer over the page goes while the user keeps still (as the clear-data
// sheet goes once its clearing ends), and the page has the keyboard again: the
// pop-up does not come up in the quiet time after it, and the user's next
// key reaches the page; once that time has passed, the pop-up comes up and
// takes the keys, which no longer reach the page.
TEST_F(ShellKeysEndToEnd, APopUpWaitsAfterALayerGoesAndTheNextKeyReachesThePage) {
    server.on("GET", "/keys", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><head><title>按键</title></head><body><h1>按键页面</h1><script>"
            "addEventListener('keydown', e => { document.title = '按键 ' + e.key; });</script></body></html>");
    });
    build();
    // The test's own looks stand for the schedule's.
    container->promotionSchedule().stop();
    const auto parts = showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parts->window, qiv::test::patienceMs));
    parts->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parts->window, qiv::test::patienceMs));
    BrowserSession& browser = container->browser();
    browser.submit(server.url("/keys").toString(), BrowserOpenDisposition::CurrentTab);
    ASSERT_TRUE(loaded(browser, server.url("/keys")));
    QWebEngineView* view = nullptr;
    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            view = parts->window.findChild<QWebEngineView*>();
            return view && view->isVisible();
        },
        patienceMs));
    const auto onPage = [&] { return QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()); };
    const auto pageHeard = [&](const char* key) {
        const QString title = QStringLiteral("按键 ") + QString::fromLatin1(key);
        return test::waitOnEvents([&] { return view->title() == title; }, patienceMs);
    };
    QStringList heard;
    QObject::connect(view, &QWebEngineView::titleChanged, view, [&heard](const QString& title) { heard << title; });
    view->setFocus();
    ASSERT_TRUE(test::waitOnEvents(onPage, patienceMs));
    press("a");
    ASSERT_TRUE(pageHeard("a")) << "a key on the page reaches it";

    PromotionPresentation& promotions = container->promotions();
    const auto pass = [&](std::chrono::milliseconds total) {
        for (std::chrono::milliseconds done{0}; done < total; done += std::chrono::milliseconds(500)) {
            clock.advance(std::chrono::milliseconds(500));
            QCoreApplication::processEvents();
        }
    };
    const std::string uid = container->session().profile()->uid;
    // The schedule's look: the pop-up comes up if the moment is right.
    const auto look = [&] {
        Promotion ad;
        ad.id = "over-the-page";
        ad.placement = "popup";
        ad.image = {"over-the-page", 64, 64};
        ad.link = {"route", std::nullopt, "home"};
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(0x3E, 0x8F, 0xFF));
        spawn([&promotions, ad, image, uid]() -> QCoro::Task<void> {
            co_await promotions.present(ad, image, uid, {uid}, {});
        });
        QCoreApplication::processEvents();
        return promotions.active().has_value();
    };
    // The user reads the page, then a sheet comes over it and stays a while.
    // What came and went as the page loaded (the address field's list, a
    // notice) has its own quiet time first.
    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            pass(PromotionPresentation::quietAfterInput + std::chrono::seconds(1));
            return promotions.canPresent();
        },
        patienceMs))
        << "the pop-up could come up over the page";
    browser.sheets().presentClearData();
    ASSERT_TRUE(test::waitOnEvents([] { return QivModalLayer::anyShown(); }, patienceMs));
    EXPECT_FALSE(showAndGrab(parts->window, QStringLiteral("promotion-over-page-sheet")).isNull());
    pass(PromotionPresentation::quietAfterInput + std::chrono::seconds(1));
    EXPECT_FALSE(look()) << "no pop-up over the sheet";

    // The sheet goes by itself, and the page has the keyboard again.
    browser.sheets().dismissModal();
    ASSERT_TRUE(test::waitOnEvents([] { return !QivModalLayer::anyShown(); }, patienceMs));
    ASSERT_TRUE(test::waitOnEvents(onPage, patienceMs));
    EXPECT_FALSE(look()) << "the pop-up came up as the sheet went";
    EXPECT_FALSE(showAndGrab(parts->window, QStringLiteral("promotion-over-page-sheet-gone")).isNull());
    press("b");
    EXPECT_TRUE(pageHeard("b")) << "the key after the sheet reaches the page";
    EXPECT_TRUE(onPage());

    // Quiet for a while: the pop-up comes up, and the keys are its own.
    pass(PromotionPresentation::quietAfterInput + std::chrono::seconds(1));
    ASSERT_TRUE(look()) << "the pop-up comes up once the user is quiet";
    EXPECT_FALSE(onPage());
    EXPECT_FALSE(showAndGrab(parts->window, QStringLiteral("promotion-over-page-shown")).isNull());
    press("c");
    press("Escape");
    EXPECT_TRUE(test::waitOnEvents([&] { return !promotions.active().has_value(); }, patienceMs));
    view->setFocus();
    ASSERT_TRUE(test::waitOnEvents(onPage, patienceMs));
    press("d");
    EXPECT_TRUE(pageHeard("d"));
    EXPECT_FALSE(heard.contains(QStringLiteral("按键 c"))) << "a key while the pop-up shows is not the page's";
}

// Keys typed while the program is busy wait in the X server's queue and then
// reach it at once, each after the one before it has been acted on: at a
// first start an address and Return, Ctrl+T, a second address and Return;
// over a page with the keyboard, Ctrl+T, an address and Return. The program
// is held busy (its event loop does not run) while the keys are typed. Ctrl+T
// puts the keyboard in the new tab's address field before the next key is
// delivered: no key goes to the page or field that is going away, and every
// address loads in its own tab.
TEST_F(ShellKeysEndToEnd, KeysTypedWhileTheProgramIsBusyLandWhereTheKeysBeforeThemPutTheKeyboard) {
    build();
    serveTitledPages({"/first", "/second", "/third"});
    const auto parts = showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parts->window, qiv::test::patienceMs));
    // As the program readies its main window once the engine's code is in:
    // the first page's view joins it in place.
    auto* surface = new EngineDrawingSurface(parts->window);
    surface->readyNow();
    ASSERT_EQ(surface->state(), EngineDrawingSurface::State::Ready);
    parts->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parts->window, qiv::test::patienceMs));
    BrowserSession& browser = container->browser();
    ASSERT_TRUE(browser.showsHomePage());
    ASSERT_TRUE(
        test::waitOnEvents([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, patienceMs))
        << "the start page's search box has the keyboard";

    const auto keyboardOnThePage = [&] {
        const auto* view = parts->window.findChild<QWebEngineView*>();
        const QWidget* focus = QApplication::focusWidget();
        return view && view->isVisible() && focus && (focus == view || view->isAncestorOf(focus));
    };
    struct Case {
        const char* name;
        std::vector<const char*> typedFirst;
        const char* typedInNewTab;
        std::size_t tabs;
    };
    const Case cases[] = {
        {"at a first start", {"/first"}, "/second", 2},
        {"over a page", {}, "/third", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.typedFirst.empty()) {
            ASSERT_TRUE(test::waitOnEvents(keyboardOnThePage, patienceMs)) << "the page has the keyboard";
        }
        // Typed while the program runs none of its events; QProcess::execute
        // waits without running them.
        for (const char* path : c.typedFirst) {
            type(server.url(path).toString());
            press("Return");
        }
        press("ctrl+t");
        type(server.url(c.typedInNewTab).toString());
        press("Return");

        EXPECT_TRUE(loaded(browser, server.url(c.typedInNewTab)));
        EXPECT_EQ(browser.group().tabs().size(), c.tabs);
        for (const char* path : c.typedFirst) {
            const auto& tabs = browser.group().tabs();
            EXPECT_TRUE(std::any_of(tabs.begin(), tabs.end(), [&](const BrowserTab& tab) {
                return tab.url == server.url(path);
            })) << path;
        }
        EXPECT_FALSE(showAndGrab(parts->window,
                                 QStringLiteral("shell-keys-busy-") + QString::fromLatin1(c.name).replace(' ', '-'))
                         .isNull());
    }
    const auto requested = server.requests();
    for (const char* path : {"/first", "/second", "/third"}) {
        EXPECT_TRUE(std::any_of(requested.begin(), requested.end(),
                                [&](const ReceivedRequest& request) { return request.path == path; }))
            << path << " was asked of the server";
    }
}

// At a busy first start the user types an address and Return, then Ctrl+T
// and a second address and Return, and the machine's memory pressure reaches
// the program while the first page, sent to the background, is still on its
// way to its document: that tab keeps its page, whose load goes on, and the
// page loads in its tab. The first page's answer waits until the pressure has
// come.
enum class PressureComes {
    BeforeTheFirstRequest,
    // The engine already shows the first address in its page then.
    WhileTheFirstAnswerIsOnItsWay,
};

class FirstPageUnderMemoryPressure : public ShellKeysEndToEnd, public ::testing::WithParamInterface<PressureComes> {};

TEST_P(FirstPageUnderMemoryPressure, LoadsInItsBackgroundTab) {
    const bool early = GetParam() == PressureComes::BeforeTheFirstRequest;
    build();
    const auto answer = std::make_shared<ReplyGate>();
    server.on("GET", "/first", [answer](const ReceivedRequest&) {
        auto reply = htmlReply("<html><head><title>first</title></head><body><h1>first</h1></body></html>");
        reply.hold = answer;
        return reply;
    });
    serveTitledPages({"/second"});
    const auto parts = showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parts->window, qiv::test::patienceMs));
    auto* surface = new EngineDrawingSurface(parts->window);
    surface->readyNow();
    parts->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parts->window, qiv::test::patienceMs));
    BrowserSession& browser = container->browser();
    ASSERT_TRUE(
        test::waitOnEvents([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, patienceMs))
        << "the start page's search box has the keyboard";

    // Typed while the program runs none of its events.
    type(server.url("/first").toString());
    press("Return");
    press("ctrl+t");
    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            const auto active = browser.activeTab();
            return browser.group().tabs().size() == 2 && active && !active->url;
        },
        patienceMs))
        << "the new tab is in front";
    const std::string firstTab = browser.group().tabs().front().id();
    ASSERT_EQ(browser.group().tabs().front().url, server.url("/first"));
    // As the program's memory pressure source tells it.
    if (early) browser.reclaimMemory();
    type(server.url("/second").toString());
    press("Return");
    EXPECT_TRUE(loaded(browser, server.url("/second")));
    if (!early) {
        ASSERT_TRUE(test::waitOnEvents([&] { return answer->waiting() == 1; }, patienceMs))
            << "/first was asked of the server";
        // The background tab's view has left the window.
        const auto showsFirst = [&] {
            const auto widgets = QApplication::allWidgets();
            return std::any_of(widgets.begin(), widgets.end(), [&](const QWidget* widget) {
                const auto* view = qobject_cast<const QWebEngineView*>(widget);
                return view && view->url() == server.url("/first");
            });
        };
        ASSERT_TRUE(test::waitOnEvents(showsFirst, patienceMs)) << "the engine shows the first address ahead";
        browser.reclaimMemory();
    }
    answer->open();

    const auto firstLoaded = [&] {
        const auto runtime = browser.runtime(firstTab);
        return runtime.committedURL == server.url("/first") && !runtime.isLoading;
    };
    EXPECT_TRUE(test::waitOnEvents(firstLoaded, patienceMs)) << "the first page loads in its background tab";
    const auto tab = browser.group().tab(firstTab);
    ASSERT_TRUE(tab.has_value());
    EXPECT_EQ(browser.title(*tab), QStringLiteral("first")) << "the tab shows its page's title, not only the host";
    EXPECT_FALSE(showAndGrab(parts->window, QStringLiteral("shell-keys-first-page-in-background-") +
                                                (early ? QStringLiteral("early") : QStringLiteral("late")))
                     .isNull());
}

INSTANTIATE_TEST_SUITE_P(ShellKeysEndToEnd, FirstPageUnderMemoryPressure,
                         ::testing::Values(PressureComes::BeforeTheFirstRequest,
                                           PressureComes::WhileTheFirstAnswerIsOnItsWay),
                         [](const ::testing::TestParamInfo<PressureComes>& info) {
                             return info.param == PressureComes::BeforeTheFirstRequest
                                        ? std::string("BeforeTheFirstRequest")
                                        : std::string("WhileTheFirstAnswerIsOnItsWay");
                         });

}  // namespace
}  // namespace qiv::test
