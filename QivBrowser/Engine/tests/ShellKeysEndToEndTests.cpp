#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "QivBrowser/Engine/tests/EngineContainerFixture.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Menus/ShellCommands.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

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
            ServerReply reply;
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            reply.body =
                "<html><head><title>缩放</title></head><body><h1>缩放页面</h1>"
                "<p>Ctrl+= Ctrl++ Ctrl+- Ctrl+0</p></body></html>";
            return reply;
        });
    }

    // Real key presses from the X server, as a keyboard with the US layout
    // sends them: "ctrl+plus" presses Shift and the = key.
    void press(const char* keys) {
        ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("key"), QString::fromLatin1(keys)}), 0) << keys;
    }

    // Each key changes the page's zoom the way its command does.
    void expectZoomKeysWork(BrowserSession& browser, const char* where) {
        SCOPED_TRACE(where);
        browser.documentCommands().resetZoom();
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser.activeZoom() == 1.0; }, patienceMs));
        double before = browser.activeZoom();
        for (const char* keys : {"ctrl+equal", "ctrl+plus", "ctrl+KP_Add"}) {
            press(keys);
            EXPECT_TRUE(QTest::qWaitFor([&] { return browser.activeZoom() > before; }, patienceMs)) << keys;
            before = browser.activeZoom();
        }
        press("ctrl+minus");
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser.activeZoom() < before; }, patienceMs)) << "ctrl+minus";
        press("ctrl+0");
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser.activeZoom() == 1.0; }, patienceMs)) << "ctrl+0";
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = window.findChild<QWebEngineView*>();
            return view && view->isVisible() && view->title() == QStringLiteral("缩放");
        },
        patienceMs));
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()); }, patienceMs));
    expectZoomKeysWork(browser, "page");
    press("ctrl+equal");
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.activeZoom() > 1.0; }, patienceMs));
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("shell-keys-page-zoomed")).isNull());

    press("ctrl+l");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, patienceMs));
    expectZoomKeysWork(browser, "address field");
    EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the field keeps the focus";
}

}  // namespace
}  // namespace qiv::test
