#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"
#include "BrowserFeature/Views/Pages/NewTabContent.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Toolbar/BrowserToolbar.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "BrowserFeature/Views/Toolbar/SecurityIndicator.h"
#include "BrowserFeature/Views/Toolbar/ToolbarIconButton.h"
#include "BrowserFeature/Views/Window/BrowserContentArea.h"
#include "BrowserFeature/Views/Window/BrowserFindBar.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "BrowserFeature/Views/Window/BrowserTabItem.h"
#include "BrowserFeature/Views/Window/BrowserTabStrip.h"
#include "BrowserFeature/Views/Window/WebPageContainer.h"
#include "BrowserFeature/WebEngine/PausedPageCover.h"
#include "BrowserFeature/WebEngine/QivWebView.h"
#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebPageDialog.h"
#include "BrowserFeature/WebEngine/WebTabEnginePage.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "BrowserFeature/WebEngine/tests/PageHearsInput.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "DomainKit/Config/AppConfig.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineFindTextResult>
#include <QtWebEngineCore/QWebEngineHistory>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <signal.h>

namespace qiv::test {
namespace {

// A page of the loopback server titled by its path; "/fruit" holds "苹果"
// three times.
ServerReply windowEnginePage(const ReceivedRequest& request) {
    ServerReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    std::string body = "<h1>" + request.path + "</h1><p>网页 " + request.path + "</p>";
    // A validator, for a reload to send a conditional request.
    if (request.path == "/alerts") reply.headers.push_back({"ETag", "\"alerts\""});
    if (request.path == "/alerts")
        body +=
            "<script>addEventListener('load', () => setTimeout(() => {"
            "for (let i = 1; ; ++i) alert('第 ' + i + ' 次提示'); }, 50));</script>";
    if (request.path == "/ask")
        body +=
            "<script>addEventListener('load', () => setTimeout(() => {"
            "const answers = [confirm('要继续吗？'), confirm('真的要继续吗？'),"
            " prompt('你的名字', '默认'), prompt('再输入一次', '')];"
            "document.title = answers.map(String).join('|'); }, 50));</script>";
    if (request.path == "/emoji-prompt")
        body +=
            "<script>addEventListener('load', () => setTimeout(() => {"
            "const stars = '\u2b50\u2705\u231b'.repeat(1334); const answer = prompt('你的名字', stars);"
            "document.title = answer === stars ? 'whole' : 'cut ' + (answer ? answer.length : -1); }, 50));"
            "</script>";
    if (request.path == "/emoji-boxes")
        body +=
            "<script>addEventListener('load', () => setTimeout(() => {"
            "const stars = '\u2b50\u2705\u231b'.repeat(1334);"
            "const answers = [alert(stars), confirm(stars), prompt(stars, '')];"
            "document.title = answers.map(String).join('|'); }, 50));</script>";
    // Once clicked, the page pushes an entry and asks for a box every second,
    // or every 300 ms.
    if (request.path == "/boxes/slow" || request.path == "/boxes/quick")
        body +=
            "<script>let asked = 0; addEventListener('click', () => { if (asked) return; asked = 1;"
            "history.pushState({}, '', location.pathname + '?pushed'); setInterval(() => alert('第 ' + asked++ + "
            "' 个框'), " +
            std::string(request.path == "/boxes/slow" ? "1000" : "300") + "); });</script>";
    if (request.path == "/late")
        body +=
            "<script>addEventListener('load', () => setTimeout(() => {"
            "alert('迟到的提示'); document.title = 'answered'; }, 300));</script>";
    if (request.path == "/fruit")
        body = "<h1>水果</h1><p>苹果 一</p><p>香蕉</p><p>苹果 二</p><p>橙子</p><p>苹果 三</p>";
    reply.body = "<!doctype html><html><head><meta charset='utf-8'><title>" + request.path +
                 "</title></head><body style='font:18px sans-serif'>" + body + "</body></html>";
    return reply;
}

// The profile's folders. The engine writes the profile's last state a
// moment after the profile went, so they go only once the process ends and
// the engine with it, rather than each test waiting out that moment.
class WindowEngineProfileFolder {
public:
    ~WindowEngineProfileFolder() {
        // An off-the-record profile wrote nothing.
        if (QDir(folder_->path()).isEmpty()) return;
        static std::vector<std::unique_ptr<QTemporaryDir>> removedAtExit;
        removedAtExit.push_back(std::move(folder_));
    }
    WebEngineStorageFolders folders() const {
        return {folder_->filePath(QStringLiteral("data")), folder_->filePath(QStringLiteral("cache"))};
    }

private:
    std::unique_ptr<QTemporaryDir> folder_ = std::make_unique<QTemporaryDir>();
};

// How the window stands: the main window's card over the normal scope, or
// the incognito window of its own.
struct WindowEngineChrome {
    const char* name;
    BrowserScope scope;
    BrowserPageView::Chrome chrome;
};

// A whole browser window (BrowserPageView) over a real session over the real
// engine's pages, in a real window, against a loopback server.
class WindowOverEngineEndToEnd : public ::testing::TestWithParam<WindowEngineChrome> {
protected:
    static constexpr QSize windowSize{1100, 720};

    void SetUp() override {
        server.onAnyRequest(windowEnginePage);
        view =
            std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{session, clock, clock}, GetParam().chrome);
        view->resize(windowSize);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), qiv::test::patienceMs));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), qiv::test::patienceMs));
        watchBoxes();
    }

    // A page's box waits in a loop of its own, under whatever wait of the
    // test's is on the stack: one that no step answers would hold the test
    // for good. Past the patience bound it fails the test, and it and every
    // later box is answered, every tab closed, so that each wait ends.
    void watchBoxes() {
        boxWatchdog.setInterval(500);
        QObject::connect(&boxWatchdog, &QTimer::timeout, [this] {
            QPointer<WebPageDialog> shown;
            for (QWidget* window : QApplication::topLevelWidgets())
                for (auto* box : window->findChildren<WebPageDialog*>())
                    if (box->isVisible() && !box->isAnswered()) shown = box;
            if (shown != waitingBox) {
                waitingBox = shown;
                boxWaited.start();
            }
            if (!shown || (!boxWatchdogFired && boxWaited.elapsed() < patienceMs)) return;
            if (!boxWatchdogFired) {
                ADD_FAILURE() << "a box waited " << boxWaited.elapsed() / 1000 << " s with no one to answer it: "
                              << shown->messageLabel()->text().left(80).toStdString();
            }
            boxWatchdogFired = true;
            shown->dismiss();
            giveUp();
        });
        boxWatchdog.start();
    }
    // Ends what could hold a box: every tab of every window of the test.
    virtual void giveUp() { session.closeAllTabs(); }

    // Lets posted work (deferred deletes, queued focus) run.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The active tab committed `url` and stopped loading.
    ::testing::AssertionResult activeLoaded(const QUrl& url) {
        const auto loaded = [&] {
            const auto id = session.activeTabID();
            if (!id) return false;
            const auto runtime = session.runtime(*id);
            return runtime.committedURL == url && !runtime.isLoading && !runtime.error;
        };
        if (test::waitOnEvents(loaded, patienceMs)) return ::testing::AssertionSuccess();
        const auto runtime = session.activeRuntime();
        return ::testing::AssertionFailure()
               << "committed " << (runtime.committedURL ? runtime.committedURL->toString().toStdString() : "none")
               << ", loading " << runtime.isLoading << ", error " << (runtime.error ? int(runtime.error->kind()) : -1)
               << ", live page " << (session.activePage() != nullptr);
    }

    // Opens `path` in a new foreground tab and waits for it; remembers its view.
    void openLoaded(const char* path) {
        session.open(server.url(path), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
        ASSERT_TRUE(activeLoaded(server.url(path))) << path;
        ASSERT_NE(session.activePage(), nullptr);
        seenViews.emplace_back(session.activePage()->view());
    }

    WebTabPage* activeEnginePage() const { return dynamic_cast<WebTabPage*>(session.activePage()); }

    // Every web view in the window; only the active tab's may be there.
    QList<QivWebView*> hostedViews() const { return view->findChildren<QivWebView*>(); }

    void expectOnlyTheActiveViewHosted(const std::string& step) {
        settle();
        SCOPED_TRACE(step);
        auto* page = session.activePage();
        ASSERT_NE(page, nullptr);
        const auto hosted = hostedViews();
        ASSERT_EQ(hosted.size(), 1);
        EXPECT_EQ(hosted.front(), page->view());
        EXPECT_TRUE(hosted.front()->isVisible());
        auto* container = view->contentArea()->pageContainer();
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(hosted.front()->parentWidget(), container);
        EXPECT_EQ(hosted.front()->geometry(), container->rect());
        for (const auto& seen : seenViews)
            if (seen && seen != page->view()) EXPECT_FALSE(view->isAncestorOf(seen));
    }

    std::vector<std::string> tabIDs() const {
        std::vector<std::string> ids;
        for (const auto& tab : session.group().tabs()) ids.push_back(tab.id());
        return ids;
    }

    // Whether the keyboard is in `widget` (the web view takes it through its focus proxy).
    static bool hasKeyboard(QWidget* widget) {
        QWidget* focused = QApplication::focusWidget();
        return widget && focused && (focused == widget || widget->isAncestorOf(focused));
    }

    // The key goes where the keyboard is, as a person's would.
    static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    // Typed a character at a time; QTest's own typing knows only ASCII.
    static void typeText(QWidget* widget, const QString& text) {
        for (const QChar character : text) {
            for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, 0, Qt::NoModifier, QString(character));
                QApplication::sendEvent(widget, &event);
            }
        }
    }

    BrowserErrorPage* errorPage() const { return qobject_cast<BrowserErrorPage*>(view->contentArea()->shown()); }

    void clickErrorButton(const QString& title) {
        auto* page = errorPage();
        ASSERT_NE(page, nullptr);
        const auto buttons = page->buttonWidgets();
        ASSERT_EQ(buttons.size(), 1u);
        ASSERT_EQ(buttons.front()->text(), title);
        QTest::mouseClick(buttons.front(), Qt::LeftButton);
        settle();
    }

    void grab(const char* name) {
        const QString file = QString::fromLatin1(name) + QLatin1Char('-') + QString::fromLatin1(GetParam().name);
        EXPECT_FALSE(showAndGrab(*view, file).isNull()) << name;
    }

    LocalHTTPServer server;
    WindowEngineProfileFolder folder;
    ManualClock clock;
    WebEnginePageFactory factory{GetParam().scope, folder.folders()};
    InMemoryBrowserLibraryStore store;
    BrowserLibrary library{store, clock.now()};
    BrowserSession session{BrowserConfiguration(AppConfig::defaults(), 30, 4),
                           library,
                           nullptr,
                           factory,
                           clock,
                           clock,
                           {},
                           [](const QUrl&) { return false; },
                           [](const QUrl&) { return std::optional<QString>(); },
                           BrowserSession::defaultSaveDelay,
                           GetParam().scope};
    std::vector<QPointer<QWidget>> seenViews;
    // Before the session goes: the window hands its hosted view back first.
    std::unique_ptr<BrowserPageView> view;
    QTimer boxWatchdog;
    QPointer<WebPageDialog> waitingBox;
    QElapsedTimer boxWaited;
    bool boxWatchdogFired = false;
};

// The tests in four suites, each run in a process of its own: together, on a
// busy machine, they outlast the time one suite may take.
class WindowOverEngineTabsEndToEnd : public WindowOverEngineEndToEnd {};
class WindowOverEngineFindEndToEnd : public WindowOverEngineEndToEnd {};
class WindowOverEngineErrorPageEndToEnd : public WindowOverEngineEndToEnd {};
class WindowOverEngineCrashEndToEnd : public WindowOverEngineEndToEnd {};

TEST_P(WindowOverEngineTabsEndToEnd, ThreeTabsSwitchByClickAndKeysCloseByMiddleClickAndReorderByDragging) {
    for (const char* path : {"/one", "/two", "/three"}) openLoaded(path);
    const auto opened = tabIDs();
    ASSERT_EQ(opened.size(), 3u);
    const std::string one = opened[0], two = opened[1], three = opened[2];
    EXPECT_EQ(session.activeTabID(), three);
    expectOnlyTheActiveViewHosted("three pages open");
    grab("window-engine-three-tabs");

    // A click on the strip.
    auto* strip = view->tabStrip();
    QTest::mouseClick(strip->tabItem(one), Qt::LeftButton, {}, strip->tabItem(one)->rect().center());
    EXPECT_EQ(session.activeTabID(), one);
    ASSERT_TRUE(activeLoaded(server.url("/one")));
    expectOnlyTheActiveViewHosted("the first tab clicked");
    EXPECT_TRUE(test::waitOnEvents([&] { return hasKeyboard(session.activePage()->view()); }, patienceMs))
        << "a page shown by a switch takes the keyboard";

    // The keys, pressed while the page has the keyboard; they wrap around.
    pressKey(Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session.activeTabID(), two);
    expectOnlyTheActiveViewHosted("Ctrl+Shift+]");
    pressKey(Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session.activeTabID(), one);
    expectOnlyTheActiveViewHosted("Ctrl+Shift+[");
    pressKey(Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session.activeTabID(), three);
    expectOnlyTheActiveViewHosted("Ctrl+Shift+[ from the first tab");

    // Dragging the active tab over the first one puts it first.
    auto* dragged = strip->tabItem(three);
    auto* target = strip->tabItem(one);
    const QPoint start = dragged->rect().center();
    QTest::mousePress(dragged, Qt::LeftButton, {}, start);
    QTest::mouseMove(dragged, start - QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseMove(dragged, dragged->mapFromGlobal(target->mapToGlobal(target->rect().center())));
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->mapFromGlobal(QCursor::pos()));
    settle();
    EXPECT_EQ(tabIDs(), (std::vector<std::string>{three, one, two}));
    std::vector<std::string> shownOrder;
    for (auto* item : strip->tabItems()) shownOrder.push_back(item->tabID());
    EXPECT_EQ(shownOrder, tabIDs());
    EXPECT_EQ(session.activeTabID(), three);
    expectOnlyTheActiveViewHosted("dragged first");
    grab("window-engine-reordered");

    // A middle click closes the tab under it; closing the active one shows its neighbour.
    QTest::mouseClick(strip->tabItem(one), Qt::MiddleButton, {}, strip->tabItem(one)->rect().center());
    settle();
    EXPECT_EQ(tabIDs(), (std::vector<std::string>{three, two}));
    EXPECT_EQ(strip->tabItem(one), nullptr);
    expectOnlyTheActiveViewHosted("a background tab closed");
    QTest::mouseClick(strip->tabItem(three), Qt::MiddleButton, {}, strip->tabItem(three)->rect().center());
    settle();
    EXPECT_EQ(tabIDs(), (std::vector<std::string>{two}));
    ASSERT_TRUE(activeLoaded(server.url("/two")));
    expectOnlyTheActiveViewHosted("the active tab closed");
    // The closed tabs' pages are gone, views and all.
    EXPECT_EQ(std::count_if(seenViews.begin(), seenViews.end(), [](const auto& seen) { return !seen.isNull(); }), 1);
    grab("window-engine-one-left");
}

// The window as the X server shows it, where the engine's views are composed.
QImage screenOf(QWidget& window, const QString& name) {
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    shot.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return shot;
}

// The largest difference of a colour channel between two pictures of one size.
int largestDifference(const QImage& one, const QImage& other) {
    int largest = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QColor a = one.pixelColor(x, y), b = other.pixelColor(x, y);
            largest = std::max(
                {largest, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        }
    return largest;
}

// A click into the field of a window with no page (the home page's search,
// the incognito window's address field) makes the blank tab's page. In a
// window that never held a web view, which Qt makes anew when the first one
// joins it, its view waits hidden, and the address typed goes into it. In a
// window that held one, the view readies its drawing under the window's
// parts: nothing of it shows and the field keeps the keyboard as the user
// types. Return loads the address into that page, shown as any page.
TEST_P(WindowOverEngineTabsEndToEnd, AClickIntoTheFieldReadiesTheFirstPageUnseenAndReturnShowsItThere) {
    settle();
    const QString name = QString::fromLatin1(GetParam().name);
    // The lower part of the window, away from the fields: the tab's area.
    const QRect below(10, view->height() * 6 / 10, view->width() - 20, view->height() * 4 / 10 - 10);
    const auto field = [&]() -> QLineEdit* {
        return session.showsHomePage() ? static_cast<QLineEdit*>(view->landingPage()->searchBox()->field())
                                       : view->toolbar()->omnibox()->field();
    };
    // The field may have the keyboard from the window's activation: the click takes it from elsewhere.
    const auto clickIntoField = [&] {
        view->setFocus();
        settle();
        QTest::mouseClick(field(), Qt::LeftButton);
        settle();
    };
    const auto typeAndReturn = [&](const char* path) {
        const QString address = server.url(path).toString();
        typeText(field(), address);
        settle();
        EXPECT_EQ(field()->text(), address);
        EXPECT_TRUE(hasKeyboard(field()));
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(activeLoaded(server.url(path))) << path;
        expectOnlyTheActiveViewHosted(path);
    };

    // The page made ahead and shown under the parts has its content process
    // before Return, and the typed address loads in that process.
    const auto contentProcessOf = [&](QWidget* pageView) {
        auto* engineView = qobject_cast<QWebEngineView*>(pageView);
        if (!engineView) return qint64(0);
        static_cast<void>(test::waitOnEvents([&] { return engineView->page()->renderProcessPid() != 0; }, patienceMs));
        return engineView->page()->renderProcessPid();
    };

    clickIntoField();
    QWidget* first = view->coveredPageView();
    ASSERT_NE(first, nullptr) << "the blank tab's page is made";
    EXPECT_TRUE(first->isHidden()) << "a window that never held a web view";
    typeAndReturn("/zero");
    EXPECT_EQ(session.activePage()->view(), first) << "the page made ahead";
    EXPECT_TRUE(test::waitOnEvents([&] { return view->isActiveWindow(); }, patienceMs))
        << "the window made anew for the page stays the active one";

    // A blank tab again, with no page left: the window held one.
    const std::string zero = *session.activeTabID();
    session.newTab();
    session.closeTab(zero);
    settle();
    ASSERT_EQ(session.activePage(), nullptr);
    const QImage before = screenOf(*view, QStringLiteral("window-engine-before-typing-") + name);

    clickIntoField();
    auto* made = qobject_cast<QivWebView*>(view->coveredPageView());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isVisible()) << "shown, under the parts";
    const qint64 madeProcess = contentProcessOf(made);
    EXPECT_NE(madeProcess, 0) << "its content process starts before Return";
    // The engine's own view in it is made once the view is shown.
    ASSERT_TRUE(test::waitOnEvents([&] { return made->focusProxy() != nullptr; }, patienceMs));
    settle();
    EXPECT_TRUE(hasKeyboard(field()));
    const QString address = server.url("/one").toString();
    typeText(field(), address);
    settle();
    EXPECT_EQ(field()->text(), address);
    const QImage typing = screenOf(*view, QStringLiteral("window-engine-typing-") + name);
    ASSERT_EQ(typing.size(), before.size());
    // The window composes its parts through the graphics stack, which may
    // round a colour by a step; the blank page would show white on the light
    // home page and the dark incognito one.
    EXPECT_LE(largestDifference(typing.copy(below), before.copy(below)), 2) << "nothing of the page shows";
    EXPECT_TRUE(hasKeyboard(field()));
    EXPECT_EQ(session.activePage(), nullptr);

    pressKey(Qt::Key_Return);
    ASSERT_TRUE(activeLoaded(server.url("/one")));
    expectOnlyTheActiveViewHosted("the typed address");
    EXPECT_EQ(session.activePage()->view(), made) << "the page made ahead";
    EXPECT_EQ(view->coveredPageView(), nullptr);
    EXPECT_EQ(contentProcessOf(made), madeProcess) << "the address loads in the process started ahead";
    const QImage shown = screenOf(*view, QStringLiteral("window-engine-typed-page-") + name);
    EXPECT_GT(largestDifference(shown.copy(below), before.copy(below)), 2) << "the page shows";
}

TEST_P(WindowOverEngineFindEndToEnd, FindGoesForwardsAndBackwardsOnTheRealPageAndClosingGivesThePageTheKeyboard) {
    openLoaded("/fruit");
    auto* page = activeEnginePage();
    ASSERT_NE(page, nullptr);
    std::vector<QWebEngineFindTextResult> results;
    QObject::connect(page->enginePage(), &QWebEnginePage::findTextFinished, view.get(),
                     [&](const QWebEngineFindTextResult& result) { results.push_back(result); });
    const auto nextResult = [&](std::size_t before) {
        return test::waitOnEvents([&] { return results.size() > before; }, patienceMs);
    };

    // Ctrl+F in the page opens the bar with the caret in its field.
    ASSERT_TRUE(test::waitOnEvents([&] { return hasKeyboard(page->view()); }, patienceMs));
    pressKey(Qt::Key_F, Qt::ControlModifier);
    auto* bar = view->findBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(test::waitOnEvents([&] { return bar->field()->hasFocus(); }, patienceMs));
    EXPECT_FALSE(bar->nextButton()->isEnabled());

    std::size_t before = results.size();
    typeText(bar->field(), QStringLiteral("苹果"));
    ASSERT_TRUE(
        test::waitOnEvents([&] { return session.state().find.result == BrowserFindResult::Found; }, patienceMs));
    ASSERT_TRUE(nextResult(before));
    // The engine answers the last query typed.
    ASSERT_TRUE(test::waitOnEvents([&] { return results.back().numberOfMatches() == 3; }, patienceMs));
    const int first = results.back().activeMatch();
    EXPECT_FALSE(bar->notFoundLabel()->isVisible());
    EXPECT_TRUE(bar->nextButton()->isEnabled());
    EXPECT_TRUE(bar->previousButton()->isEnabled());

    // Return, Shift+Return, the two buttons: each moves one match, wrapping.
    const auto wrapped = [](int match) { return (match + 2) % 3 + 1; };
    const struct {
        const char* step;
        std::function<void()> act;
        int delta;
    } steps[] = {
        {"Return", [&] { QTest::keyClick(bar->field(), Qt::Key_Return); }, +1},
        {"Return again", [&] { QTest::keyClick(bar->field(), Qt::Key_Return); }, +1},
        {"Shift+Return", [&] { QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier); }, -1},
        {"previous", [&] { QTest::mouseClick(bar->previousButton(), Qt::LeftButton); }, -1},
        {"previous again", [&] { QTest::mouseClick(bar->previousButton(), Qt::LeftButton); }, -1},
        {"next", [&] { QTest::mouseClick(bar->nextButton(), Qt::LeftButton); }, +1},
    };
    int expected = first;
    for (const auto& step : steps) {
        before = results.size();
        step.act();
        ASSERT_TRUE(nextResult(before)) << step.step;
        expected = wrapped(expected + step.delta);
        EXPECT_EQ(results.back().numberOfMatches(), 3) << step.step;
        EXPECT_EQ(results.back().activeMatch(), expected) << step.step;
        EXPECT_EQ(session.state().find.result, BrowserFindResult::Found) << step.step;
    }
    grab("window-engine-find-found");

    // A miss shows "未找到"; the words stay in the field.
    QTest::keyClick(bar->field(), Qt::Key_A, Qt::ControlModifier);
    typeText(bar->field(), QStringLiteral("西瓜"));
    ASSERT_TRUE(
        test::waitOnEvents([&] { return session.state().find.result == BrowserFindResult::NotFound; }, patienceMs));
    settle();
    EXPECT_EQ(session.state().find.query, QStringLiteral("西瓜"));
    EXPECT_TRUE(bar->notFoundLabel()->isVisible());
    EXPECT_EQ(bar->notFoundLabel()->text(), QStringLiteral("未找到"));
    grab("window-engine-find-missed");

    // Escape closes the bar and the page takes the keyboard back.
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(session.state().find.isVisible);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(test::waitOnEvents([&] { return hasKeyboard(page->view()); }, patienceMs));
    expectOnlyTheActiveViewHosted("after the find bar closed");

    // Opened again from the page and closed by "完成": the same.
    pressKey(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(test::waitOnEvents([&] { return bar->field()->hasFocus(); }, patienceMs));
    EXPECT_TRUE(bar->field()->text().isEmpty());
    QTest::mouseClick(bar->doneButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(test::waitOnEvents([&] { return hasKeyboard(page->view()); }, patienceMs));
}

// The engine's find highlights: yellow for the matches, orange for the active one.
int windowEngineHighlightPixels(QWidget& webView) {
    const QImage image = webView.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool yellow = c.red() > 230 && c.green() > 230 && c.blue() < 80;
            const bool orange = c.red() > 230 && c.green() > 110 && c.green() < 190 && c.blue() < 100;
            if (yellow || orange) ++count;
        }
    }
    return count;
}

TEST_P(WindowOverEngineFindEndToEnd, FindKeysWorkFromEveryFieldAndClosingTakesTheHighlightsAway) {
    openLoaded("/fruit");
    auto* page = activeEnginePage();
    ASSERT_NE(page, nullptr);
    std::vector<QWebEngineFindTextResult> results;
    QObject::connect(page->enginePage(), &QWebEnginePage::findTextFinished, view.get(),
                     [&](const QWebEngineFindTextResult& result) { results.push_back(result); });
    EXPECT_EQ(windowEngineHighlightPixels(*page->view()), 0) << "nothing highlighted before a search";

    // Ctrl+F typed into the address field opens the bar with the caret in it.
    auto* address = view->toolbar()->omnibox()->field();
    address->setFocus();
    ASSERT_TRUE(test::waitOnEvents([&] { return hasKeyboard(address); }, patienceMs));
    pressKey(Qt::Key_F, Qt::ControlModifier);
    auto* bar = view->findBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(test::waitOnEvents([&] { return hasKeyboard(bar->field()); }, patienceMs));

    typeText(bar->field(), QStringLiteral("苹果"));
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return !results.empty() && results.back().numberOfMatches() == 3 && results.back().activeMatch() > 0; },
        patienceMs));
    ASSERT_TRUE(test::waitOnEvents([&] { return windowEngineHighlightPixels(*page->view()) > 0; }, patienceMs));

    // Ctrl+G and Shift+Ctrl+G typed into the find field move through the
    // matches, and the caret stays in the field.
    const auto wrapped = [](int match) { return (match + 2) % 3 + 1; };
    const struct {
        const char* step;
        Qt::KeyboardModifiers modifiers;
        int delta;
    } steps[] = {
        {"Ctrl+G", Qt::ControlModifier, +1},
        {"Ctrl+G again", Qt::ControlModifier, +1},
        {"Shift+Ctrl+G", Qt::ControlModifier | Qt::ShiftModifier, -1},
    };
    int expected = results.back().activeMatch();
    for (const auto& step : steps) {
        const std::size_t before = results.size();
        pressKey(Qt::Key_G, step.modifiers);
        ASSERT_TRUE(test::waitOnEvents([&] { return results.size() > before; }, patienceMs)) << step.step;
        expected = wrapped(expected + step.delta);
        EXPECT_EQ(results.back().activeMatch(), expected) << step.step;
        EXPECT_TRUE(hasKeyboard(bar->field())) << step.step;
    }
    grab("window-engine-find-keys");

    // Closed, the bar takes the page's highlights with it.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(session.state().find.isVisible);
    EXPECT_TRUE(test::waitOnEvents([&] { return windowEngineHighlightPixels(*page->view()) == 0; }, patienceMs))
        << windowEngineHighlightPixels(*page->view()) << " highlighted pixels left";
    grab("window-engine-find-closed");
}

TEST_P(WindowOverEngineErrorPageEndToEnd, ARefusedPortShowsTheErrorPageAndRetryLoadsOnceTheServerIsUp) {
    openLoaded("/before");
    std::uint16_t port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QUrl target(QStringLiteral("http://127.0.0.1:%1/later").arg(port));
    session.open(target, BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    ASSERT_TRUE(test::waitOnEvents([&] { return session.activeRuntime().error.has_value(); }, patienceMs));
    settle();
    ASSERT_NE(errorPage(), nullptr);
    EXPECT_TRUE(errorPage()->isVisible());
    EXPECT_EQ(view->contentArea()->choice().showing, BrowserContentArea::Showing::Error);
    EXPECT_TRUE(hostedViews().isEmpty()) << "the failed tab's view left the window";
    const auto texts = [&] {
        QStringList shown;
        for (auto* label : errorPage()->findChildren<QLabel*>())
            if (!label->text().isEmpty()) shown << label->text();
        return shown;
    };
    EXPECT_THAT(texts(),
                ::testing::ElementsAre(QStringLiteral("无法打开此网页"), QStringLiteral("无法连接到该网站的服务器")));
    grab("window-engine-refused-port");

    // Still refused: the page stays an error page. The retry has ended in
    // the engine before the server comes up.
    auto* failing = activeEnginePage();
    ASSERT_NE(failing, nullptr);
    QSignalSpy retried(failing->enginePage(), &QWebEnginePage::loadFinished);
    clickErrorButton(QStringLiteral("重试"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !retried.isEmpty(); }, patienceMs));
    ASSERT_TRUE(test::waitOnEvents([&] { return !session.activeRuntime().isLoading; }, patienceMs));
    settle();
    EXPECT_NE(errorPage(), nullptr);
    EXPECT_TRUE(hostedViews().isEmpty());

    LocalHTTPServer later(LocalHTTPServer::Options{.port = port});
    later.onAnyRequest(windowEnginePage);
    clickErrorButton(QStringLiteral("重试"));
    ASSERT_TRUE(activeLoaded(target));
    const auto asked = later.requests();
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const auto& request) { return request.path == "/later"; }),
              1);
    EXPECT_EQ(errorPage(), nullptr);
    expectOnlyTheActiveViewHosted("retried");
    EXPECT_TRUE(test::waitOnEvents([&] { return session.title(*session.activeTab()) == QStringLiteral("/later"); },
                                   patienceMs));
    grab("window-engine-retried");
}

// A failed address over a committed page: the toolbar's back leaves the
// error page for that page, and the security chip speaks of the committed
// page only, never of the address that failed.
TEST_P(WindowOverEngineErrorPageEndToEnd, BackLeavesTheErrorPageForTheCommittedPage) {
    openLoaded("/before");
    auto* indicator = view->toolbar()->omnibox()->indicator();
    auto* back = view->toolbar()->backButton();
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(indicator->state(), BrowserSecurityState::NotSecure);
    std::uint16_t port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const QUrl target(QStringLiteral("http://127.0.0.1:%1/typed").arg(port));
    session.open(target, BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    ASSERT_TRUE(test::waitOnEvents([&] { return session.activeRuntime().error.has_value(); }, patienceMs));
    settle();
    ASSERT_NE(errorPage(), nullptr);
    EXPECT_EQ(session.activeTab()->url, target) << "the address field names what failed";
    EXPECT_EQ(session.activeRuntime().committedURL, server.url("/before"));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(indicator->state(), BrowserSecurityState::None);
    grab("window-engine-error-over-page");

    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    EXPECT_EQ(errorPage(), nullptr);
    ASSERT_TRUE(activeLoaded(server.url("/before")));
    EXPECT_EQ(session.activeTab()->url, server.url("/before"));
    expectOnlyTheActiveViewHosted("back from the error page");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(indicator->state(), BrowserSecurityState::NotSecure);
    grab("window-engine-back-from-error");
}

TEST_P(WindowOverEngineCrashEndToEnd, ARendererKilledTwiceShowsTheCrashedPageAndLeavesNoDeadView) {
    openLoaded("/sturdy");
    const auto killRenderer = [&] {
        auto* page = activeEnginePage();
        ASSERT_NE(page, nullptr);
        const qint64 renderer = page->enginePage()->renderProcessPid();
        ASSERT_GT(renderer, 0);
        ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    };
    QPointer<QWidget> firstView = session.activePage()->view();

    // The first crash is rebuilt by itself: a new page with a new view, the old one gone.
    killRenderer();
    ASSERT_TRUE(test::waitOnEvents([&] { return firstView.isNull(); }, patienceMs)) << "the dead page's view stays";
    ASSERT_TRUE(activeLoaded(server.url("/sturdy")));
    ASSERT_NE(session.activePage(), nullptr);
    QPointer<QWidget> secondView = session.activePage()->view();
    seenViews.emplace_back(secondView);
    expectOnlyTheActiveViewHosted("rebuilt after the first crash");

    // The second shows the crashed page, with no view behind it.
    killRenderer();
    ASSERT_TRUE(test::waitOnEvents([&] { return session.activeRuntime().error.has_value(); }, patienceMs));
    settle();
    EXPECT_TRUE(secondView.isNull());
    EXPECT_EQ(session.activePage(), nullptr);
    EXPECT_TRUE(hostedViews().isEmpty());
    ASSERT_NE(errorPage(), nullptr);
    EXPECT_EQ(session.activeRuntime().error->kind(), BrowserPageError::Kind::Crashed);
    EXPECT_TRUE(errorPage()->isVisible());
    grab("window-engine-crashed");

    // "重新载入" brings a live page back.
    clickErrorButton(QStringLiteral("重新载入"));
    ASSERT_TRUE(activeLoaded(server.url("/sturdy")));
    seenViews.emplace_back(session.activePage()->view());
    expectOnlyTheActiveViewHosted("reloaded after the crash");
}

// Steps that run while the engine waits on a page's box. The engine asks
// for a box from inside whatever loop runs, and the box waits in a loop of
// its own: a test that waited for it would wait under that loop. So each
// step runs from a timer, in the innermost loop, once its condition holds.
class BoxScript {
public:
    BoxScript& then(
        std::string name, std::function<bool()> ready, std::function<void()> act = [] {}) {
        steps_.push_back({std::move(name), std::move(ready), std::move(act)});
        return *this;
    }

    // Runs the steps in order, each within the patience bound. On a failure
    // `giveUp` ends what still holds a box, so that the test can go on.
    ::testing::AssertionResult run(const std::function<void()>& giveUp) {
        QTimer tick;
        tick.setInterval(10);
        std::size_t next = 0;
        bool failed = false;
        QElapsedTimer stepTime;
        stepTime.start();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (failed || next == steps_.size()) return;
            if (!steps_[next].ready()) {
                if (stepTime.elapsed() < patienceMs) return;
                failed = true;
                giveUp();
                return;
            }
            const std::size_t current = next++;
            stepTime.restart();
            steps_[current].act();
        });
        tick.start();
        // Each step has its own bound; this one only ends a script that hangs.
        (void)test::waitOnEvents([&] { return failed || next == steps_.size(); }, patienceMs * int(steps_.size() + 1));
        tick.stop();
        if (next == steps_.size() && !failed) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "waited in vain for: " << (next < steps_.size() ? steps_[next].name : "the end");
    }

private:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps_;
};

class WindowOverEnginePageBoxEndToEnd : public WindowOverEngineEndToEnd {
protected:
    // The box shown over the active tab's page, if any.
    WebPageDialog* shownBox() const {
        auto* page = session.activePage();
        if (!page) return nullptr;
        for (auto* box : page->view()->findChildren<WebPageDialog*>())
            if (box->isVisible() && !box->isAnswered()) return box;
        return nullptr;
    }
    bool boxSays(const QString& message) const {
        auto* box = shownBox();
        return box && box->messageLabel()->text() == message;
    }
    // The title the engine holds; the session's follows it on its own clock.
    QString pageTitle() const {
        auto* page = activeEnginePage();
        return page && page->enginePage() ? page->enginePage()->title() : QString();
    }
    // The site as the boxes name it.
    QString site() const { return QStringLiteral("127.0.0.1:%1").arg(server.url("/").port()); }
    // Ends every tab, and with them every box.
    std::function<void()> closeEverything() {
        return [this] { session.closeAllTabs(); };
    }
    // The user types an address in the address field and presses Return.
    void typeAddress(const QUrl& url) {
        auto* address = view->toolbar()->omnibox()->field();
        address->setFocus();
        address->selectAll();
        typeText(address, url.toString());
        pressKey(Qt::Key_Return);
    }
    // How many requests for `path` the server had.
    std::size_t requestsFor(const std::string& path) const {
        const auto requests = server.requests();
        return std::size_t(std::count_if(requests.begin(), requests.end(),
                                         [&](const ReceivedRequest& request) { return request.path == path; }));
    }
};

// A page that asks for one alert after another: each box is in its own tab,
// over its page; the window stays free (another tab, the tab strip); a tab
// that is not shown gets no box; closing the tab with its x ends the boxes.
TEST_P(WindowOverEnginePageBoxEndToEnd, AnAlertLoopKeepsItsBoxesInItsTabAndTheTabCanBeClosed) {
    openLoaded("/one");
    const std::string quiet = tabIDs().front();
    session.open(server.url("/alerts"), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
    const std::string loud = *session.activeTabID();
    ASSERT_NE(loud, quiet);
    QPointer<QWebEnginePage> loudEngine = activeEnginePage()->enginePage();
    QPointer<QWidget> loudView = session.activePage()->view();
    auto* strip = view->tabStrip();

    BoxScript script;
    script
        .then(
            "the first box", [&] { return boxSays(QStringLiteral("第 1 次提示")); },
            [&] {
                auto* box = shownBox();
                // In the tab, over its page, and nothing modal.
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                EXPECT_EQ(box->parentWidget(), loudView.data());
                EXPECT_EQ(box->geometry(), loudView->rect());
                EXPECT_TRUE(box->rect().contains(box->card()->geometry()));
                EXPECT_EQ(box->titleLabel()->text(), QStringLiteral("来自 %1 的提示").arg(site()));
                EXPECT_EQ(box->acceptButton()->text(), QStringLiteral("确定"));
                EXPECT_EQ(box->cancelButton(), nullptr);
                EXPECT_TRUE(box->acceptButton()->hasFocus()) << "the box has the keyboard";
                grab("page-box-alert");
                QTest::mouseClick(box->acceptButton(), Qt::LeftButton);
            })
        .then(
            "the second box, after the first was answered", [&] { return boxSays(QStringLiteral("第 2 次提示")); },
            [&] {
                // The strip still takes clicks: the quiet tab comes forward.
                QTest::mouseClick(strip->tabItem(quiet), Qt::LeftButton, {}, strip->tabItem(quiet)->rect().center());
            })
        .then(
            "the quiet tab shown, with no box",
            [&] {
                return session.activeTabID() == quiet && loudView && !loudView->isVisible() && shownBox() == nullptr;
            },
            [&] {
                EXPECT_EQ(loudView->findChildren<WebPageDialog*>().size(), 0)
                    << "a tab that is switched away answers its box";
                grab("page-box-other-tab");
                QTest::mouseClick(strip->tabItem(loud), Qt::LeftButton, {}, strip->tabItem(loud)->rect().center());
            })
        .then(
            "a box again once the loud tab is back",
            [&] { return session.activeTabID() == loud && shownBox() != nullptr; },
            [&] {
                auto* close = strip->tabItem(loud)->closeButton();
                QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
            })
        .then("the loud tab closed, its page gone", [&] {
            settle();
            return tabIDs() == std::vector<std::string>{quiet} && loudEngine.isNull();
        });
    ASSERT_TRUE(script.run(closeEverything()));

    // The engine goes on: the quiet tab loads.
    session.open(server.url("/two"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    ASSERT_TRUE(activeLoaded(server.url("/two")));
    expectOnlyTheActiveViewHosted("after the loud tab");
}

// The answers reach the page: Return confirms, Escape cancels, a typed name
// and the cancel button of a prompt.
TEST_P(WindowOverEnginePageBoxEndToEnd, ConfirmAndPromptAnswersByKeyAndClickReachThePage) {
    openLoaded("/one");
    session.open(server.url("/ask"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    BoxScript script;
    script
        .then(
            "the first confirm box", [&] { return boxSays(QStringLiteral("要继续吗？")); },
            [&] {
                auto* box = shownBox();
                EXPECT_EQ(box->titleLabel()->text(), QStringLiteral("来自 %1 的确认").arg(site()));
                ASSERT_NE(box->cancelButton(), nullptr);
                EXPECT_EQ(box->cancelButton()->text(), QStringLiteral("取消"));
                grab("page-box-confirm");
                pressKey(Qt::Key_Return);
            })
        .then(
            "the second confirm box", [&] { return boxSays(QStringLiteral("真的要继续吗？")); },
            [&] { pressKey(Qt::Key_Escape); })
        .then(
            "the first prompt box", [&] { return boxSays(QStringLiteral("你的名字")); },
            [&] {
                auto* box = shownBox();
                EXPECT_EQ(box->titleLabel()->text(), QStringLiteral("来自 %1 的输入请求").arg(site()));
                ASSERT_NE(box->field(), nullptr);
                EXPECT_EQ(box->field()->text(), QStringLiteral("默认"));
                EXPECT_TRUE(box->field()->hasFocus());
                // Typed over the selected default.
                typeText(box->field(), QStringLiteral("张三"));
                grab("page-box-prompt");
                QTest::mouseClick(box->acceptButton(), Qt::LeftButton);
            })
        .then(
            "the second prompt box", [&] { return boxSays(QStringLiteral("再输入一次")); },
            [&] { QTest::mouseClick(shownBox()->cancelButton(), Qt::LeftButton); })
        .then("the answers in the title",
              [&] { return session.activeRuntime().committedURL == server.url("/ask") && shownBox() == nullptr; });
    ASSERT_TRUE(script.run(closeEverything()));
    EXPECT_TRUE(test::waitOnEvents([&] { return pageTitle() == QStringLiteral("true|false|张三|null"); }, patienceMs))
        << pageTitle().toStdString();
}

// A prompt whose default is thousands of colour emoji shows its box, a cut
// default in its field; taken untouched, the page gets its whole default.
TEST_P(WindowOverEnginePageBoxEndToEnd, AHugeEmojiDefaultShowsItsPromptAndComesBackWhole) {
    openLoaded("/one");
    session.open(server.url("/emoji-prompt"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    BoxScript script;
    script
        .then(
            "the prompt", [&] { return boxSays(QStringLiteral("你的名字")); },
            [&] {
                auto* box = shownBox();
                ASSERT_NE(box->field(), nullptr);
                EXPECT_TRUE(box->field()->text().endsWith(QStringLiteral("…")));
                EXPECT_LE(box->field()->text().size(), WebPageDialog::maxFieldShown + 1);
                EXPECT_TRUE(box->rect().contains(box->card()->geometry()));
                grab("page-box-emoji-prompt");
                QTest::mouseClick(box->acceptButton(), Qt::LeftButton);
            })
        .then("the page has its whole default", [&] { return pageTitle() == QStringLiteral("whole"); });
    ASSERT_TRUE(script.run(closeEverything())) << pageTitle().toStdString();
}

// An alert, a confirm and a prompt box whose messages are some 4,000 colour
// emoji each: each box is on screen, its message cut, shaped once and laid
// out a few times, and takes the user's key or click; the page has the answers.
TEST_P(WindowOverEnginePageBoxEndToEnd, BoxesOfThousandsOfEmojiShowAtOnceAndTakeTheirAnswers) {
    openLoaded("/one");
    session.open(server.url("/emoji-boxes"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    const QString stars = QStringLiteral("\u2b50\u2705\u231b");
    const auto shows = [&](WebPageDialog::Kind kind) {
        auto* box = shownBox();
        if (!box || !box->messageLabel()->text().startsWith(stars)) return false;
        const bool isKind = kind == WebPageDialog::Kind::Alert    ? box->cancelButton() == nullptr
                            : kind == WebPageDialog::Kind::Prompt ? box->field() != nullptr
                                                                  : box->cancelButton() && !box->field();
        return isKind && !box->messageLabel()->visibleRegion().isEmpty();
    };
    const auto check = [&](const char* name) {
        auto* box = shownBox();
        QivBreakingLabel* message = box->messageLabel();
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_TRUE(message->text().endsWith(QStringLiteral("…")));
        // One unit each: the bound on emoji cuts them.
        EXPECT_LE(message->text().size(), WebPageDialog::maxShownEmoji + 1);
        EXPECT_EQ(message->shapingCount(), 1);
        EXPECT_LE(message->layoutCount(), 4);
        EXPECT_TRUE(box->rect().contains(box->card()->geometry()));
        grab(name);
    };
    BoxScript script;
    script
        .then(
            "the alert", [&] { return shows(WebPageDialog::Kind::Alert); },
            [&] {
                check("page-box-emoji-alert");
                pressKey(Qt::Key_Return);
            })
        .then(
            "the confirm box", [&] { return shows(WebPageDialog::Kind::Confirm); },
            [&] {
                check("page-box-emoji-confirm");
                QTest::mouseClick(shownBox()->acceptButton(), Qt::LeftButton);
            })
        .then(
            "the prompt", [&] { return shows(WebPageDialog::Kind::Prompt); },
            [&] {
                check("page-box-emoji-prompt-message");
                typeText(shownBox()->field(), QStringLiteral("星星"));
                pressKey(Qt::Key_Return);
            })
        .then("the answers in the title", [&] { return pageTitle() == QStringLiteral("undefined|true|星星"); });
    ASSERT_TRUE(script.run(closeEverything())) << pageTitle().toStdString();
}

// The user's navigation that stays in the page's document, while its box
// shows: a fragment typed, or back to an entry the page pushed. The box is
// answered, and each later box shows, whether they come slowly or quickly;
// the fragment sends no request, and one Back goes back one entry.
TEST_P(WindowOverEnginePageBoxEndToEnd, ANavigationInsideThePageLeavesItsLaterBoxesShown) {
    enum class Leave { Fragment, PushedEntry };
    const struct {
        const char* name;
        const char* path;
        Leave leave;
    } cases[] = {
        {"slow boxes, a fragment typed", "/boxes/slow", Leave::Fragment},
        {"quick boxes, a fragment typed", "/boxes/quick", Leave::Fragment},
        {"slow boxes, back to the pushed entry", "/boxes/slow", Leave::PushedEntry},
        {"quick boxes, back to the pushed entry", "/boxes/quick", Leave::PushedEntry},
    };
    // A tab that stays while each case's tab comes and goes.
    openLoaded("/quiet");
    const auto engine = [&] { return activeEnginePage()->enginePage(); };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QUrl page = server.url(test.path);
        const QUrl pushed = server.url(std::string(test.path) + "?pushed");
        QUrl fragment = pushed;
        fragment.setFragment(QStringLiteral("typed"));
        // An entry before the page's own, where a second Back would go.
        openLoaded("/one");
        session.open(page, BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
        ASSERT_TRUE(activeLoaded(page));
        // The user clicks into the page: it pushes an entry and starts asking.
        QWidget* input = test::inputOnceThePageHearsIt(*engine(), *session.activePage()->view());
        ASSERT_NE(input, nullptr);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(300, 300));
        ASSERT_TRUE(test::waitOnEvents([&] { return engine()->url() == pushed; }, patienceMs));
        const int entry = engine()->history()->currentItemIndex();
        const std::size_t requested = requestsFor(test.path);
        const QUrl landed = test.leave == Leave::Fragment ? fragment : page;
        BoxScript script;
        script.then(
            "the first box", [&] { return boxSays(QStringLiteral("第 1 个框")); },
            [&] {
                if (test.leave == Leave::Fragment) {
                    typeAddress(fragment);
                } else {
                    session.goBack();
                }
            });
        script.then("the navigation inside the page", [&] { return engine()->url() == landed; });
        for (int later = 2; later <= 4; ++later) {
            script.then(
                "box " + std::to_string(later) + " shows",
                [&, later] { return boxSays(QStringLiteral("第 %1 个框").arg(later)); },
                [&, later] {
                    if (later == 2)
                        grab((std::string("page-box-in-document-") + std::to_string(&test - cases)).c_str());
                    QTest::mouseClick(shownBox()->acceptButton(), Qt::LeftButton);
                    if (later < 4) return;
                    EXPECT_EQ(engine()->url(), landed);
                    EXPECT_EQ(engine()->history()->currentItemIndex(),
                              test.leave == Leave::Fragment ? entry + 1 : entry - 1)
                        << "one entry on, or one back";
                    // The page asks on: its tab goes, and its next box with it.
                    session.closeTab(*session.activeTabID());
                });
        }
        script.then("the case's tab closed", [&] { return !shownBox() && tabIDs().size() == 1; });
        ASSERT_TRUE(script.run(closeEverything()));
        EXPECT_EQ(requestsFor(test.path), requested) << "no request for a navigation inside the document";
    }
    session.closeAllTabs();
}

// Closing the window answers its box as cancelled; the page goes on.
TEST_P(WindowOverEnginePageBoxEndToEnd, ClosingTheWindowAnswersTheBoxAsCancelled) {
    openLoaded("/one");
    session.open(server.url("/ask"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    BoxScript script;
    script.then(
        "the first confirm box", [&] { return boxSays(QStringLiteral("要继续吗？")); },
        [&] { EXPECT_TRUE(view->close()); });
    ASSERT_TRUE(script.run(closeEverything()));
    // The window is gone: every box after it is answered at once, as cancelled.
    EXPECT_TRUE(test::waitOnEvents([&] { return pageTitle() == QStringLiteral("false|false|null|null"); }, patienceMs))
        << pageTitle().toStdString();
}

// Another browser window of ours over the same engine: an incognito window
// with a session of its own.
class OtherEngineWindow {
public:
    OtherEngineWindow(ManualClock& clock, WindowEngineProfileFolder& folder)
        : factory_(BrowserScope::Incognito, folder.folders()),
          library_(store_, clock.now()),
          session(
              BrowserConfiguration(AppConfig::defaults(), 30, 4), library_, nullptr, factory_, clock, clock, {},
              [](const QUrl&) { return false; }, [](const QUrl&) { return std::optional<QString>(); },
              BrowserSession::defaultSaveDelay, BrowserScope::Incognito),
          view(std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{session, clock, clock},
                                                 BrowserPageView::Chrome::Window)) {
        view->resize(900, 600);
        view->move(120, 80);
    }
    ~OtherEngineWindow() { view.reset(); }

    // Shown, and the window in use.
    ::testing::AssertionResult showActive() {
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get(), patienceMs)) return ::testing::AssertionFailure() << "not shown";
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get(), patienceMs))
            return ::testing::AssertionFailure() << "never the window in use";
        return ::testing::AssertionSuccess();
    }
    bool loaded(const QUrl& url) const {
        const auto runtime = session.activeRuntime();
        return runtime.committedURL == url && !runtime.isLoading && !runtime.error;
    }

private:
    WebEnginePageFactory factory_;
    InMemoryBrowserLibraryStore store_;
    BrowserLibrary library_;

public:
    BrowserSession session;
    std::unique_ptr<BrowserPageView> view;
};

// Where a box may wait: the boxes of a page behind another window of ours,
// in a minimised window or in a hidden tab hold no other page.
class WindowOverEnginePageBoxPlaceEndToEnd : public WindowOverEnginePageBoxEndToEnd {
protected:
    // Counts the boxes ever shown over the window's pages.
    void countBoxes() {
        boxWatch.setInterval(5);
        QObject::connect(&boxWatch, &QTimer::timeout, [this] {
            for (auto* box : view->findChildren<WebPageDialog*>())
                if (box->isVisible()) shownBoxes.insert(box);
        });
        boxWatch.start();
    }
    WebTabEnginePage* activeTabEnginePage() const {
        auto* page = activeEnginePage();
        return page ? qobject_cast<WebTabEnginePage*>(page->enginePage()) : nullptr;
    }
    void grabOther(OtherEngineWindow& other, const char* name) {
        const QString file = QString::fromLatin1(name) + QLatin1Char('-') + QString::fromLatin1(GetParam().name);
        EXPECT_FALSE(showAndGrab(*other.view, file).isNull()) << name;
    }

    // A page looping on alert() in this window, loaded while another window
    // of ours is in use: its boxes, answered unseen, make a flood, and the
    // page rests under its cover. The other window is made once a test.
    void pauseALoop(QPointer<WebTabEnginePage>& loud) {
        openLoaded("/one");
        if (!elsewhere) elsewhere = std::make_unique<OtherEngineWindow>(clock, otherFolder);
        ASSERT_TRUE(elsewhere->showActive());
        session.open(server.url("/alerts"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
        ASSERT_TRUE(test::waitOnEvents(
            [&] {
                loud = activeTabEnginePage();
                return loud && loud->pausedCover() && loud->pausedCover()->isVisible();
            },
            patienceMs));
    }
    // The user leaves the other window for this one.
    void comeBackToTheWindow() {
        if (elsewhere) elsewhere->view->hide();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patienceMs));
        settle();
    }
    // The page's loop asks for no more boxes: it was discarded, or its
    // document left, and no box comes while the engine has time to send one
    // (the loop asked for hundreds a second).
    ::testing::AssertionResult loopStops(const WebTabEnginePage& page, const char* when) {
        const auto quiet = [&] {
            const int before = page.boxesAsked();
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 300) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                if (page.boxesAsked() != before) return false;
            }
            return true;
        };
        if (test::waitOnEvents(quiet, patienceMs)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the loop still asks " << when << ": " << page.boxesAsked() << " boxes";
    }

    void giveUp() override {
        WindowOverEnginePageBoxEndToEnd::giveUp();
        if (elsewhere) elsewhere->session.closeAllTabs();
    }

    QTimer boxWatch;
    std::set<QObject*> shownBoxes;
    WindowEngineProfileFolder otherFolder;
    std::unique_ptr<OtherEngineWindow> elsewhere;
};

// A page asks for one alert after another while its box waits; the user
// turns to another window of ours: the box is answered, the page's later
// boxes too, at once, until they make a flood that gets no more boxes; the
// other window's page loads meanwhile.
TEST_P(WindowOverEnginePageBoxPlaceEndToEnd, AnotherOfOurWindowsInUseAnswersTheBoxAndLoadsItsPage) {
    openLoaded("/one");
    session.open(server.url("/alerts"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    auto other = std::make_unique<OtherEngineWindow>(clock, otherFolder);
    QPointer<WebTabEnginePage> loud;
    BoxScript script;
    script
        .then(
            "the first box", [&] { return boxSays(QStringLiteral("第 1 次提示")); },
            [&] {
                loud = activeTabEnginePage();
                grab("page-box-before-another-window");
                EXPECT_TRUE(other->showActive());
            })
        .then(
            "no box once the other window is in use", [&] { return shownBox() == nullptr; },
            [&] { other->session.open(server.url("/two"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab); })
        .then("the other window's page loaded", [&] { return other->loaded(server.url("/two")); })
        .then("the loop's later boxes made a flood", [&] { return loud && loud->isBoxFlood(); });
    ASSERT_TRUE(script.run([&] {
        closeEverything()();
        other->session.closeAllTabs();
    }));
    grabOther(*other, "page-box-other-window-loaded");

    // Back in the first window: that document gets no more boxes.
    other.reset();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patienceMs));
    settle();
    EXPECT_EQ(shownBox(), nullptr);
    grab("page-box-flood-no-more-boxes");
    session.closeAllTabs();
    EXPECT_TRUE(test::waitOnEvents(
        [&] {
            settle();
            return loud.isNull();
        },
        patienceMs));
}

// A minimised window's page alerts late: no box opens there, the alert is
// answered at once, and a page of another window loads.
TEST_P(WindowOverEnginePageBoxPlaceEndToEnd, AMinimisedWindowsAlertHoldsNothing) {
    openLoaded("/one");
    countBoxes();
    view->showMinimized();
    auto other = std::make_unique<OtherEngineWindow>(clock, otherFolder);
    ASSERT_TRUE(other->showActive());
    session.open(server.url("/late"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    EXPECT_TRUE(test::waitOnEvents([&] { return pageTitle() == QStringLiteral("answered"); }, patienceMs))
        << pageTitle().toStdString();
    other->session.open(server.url("/two"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    EXPECT_TRUE(test::waitOnEvents([&] { return other->loaded(server.url("/two")); }, patienceMs));
    EXPECT_TRUE(shownBoxes.empty()) << shownBoxes.size() << " boxes shown in a minimised window";
    grabOther(*other, "page-box-minimised-other-window");
}

// A tab that loops on alert() is switched away: its boxes, answered unseen,
// make a flood, and the hidden page is discarded, which ends its loop. Shown
// again, it loads anew and asks again, in a box.
TEST_P(WindowOverEnginePageBoxPlaceEndToEnd, AHiddenLoopingTabIsDiscardedAndAsksAgainWhenShown) {
    openLoaded("/one");
    const std::string quiet = tabIDs().front();
    session.open(server.url("/alerts"), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
    const std::string loud = *session.activeTabID();
    auto* strip = view->tabStrip();
    QPointer<WebTabEnginePage> loudEngine;
    const auto click = [&](const std::string& id) {
        QTest::mouseClick(strip->tabItem(id), Qt::LeftButton, {}, strip->tabItem(id)->rect().center());
    };
    BoxScript script;
    script
        .then(
            "the first box", [&] { return boxSays(QStringLiteral("第 1 次提示")); },
            [&] {
                loudEngine = activeTabEnginePage();
                click(quiet);
            })
        .then(
            "the hidden loop discarded",
            [&] { return loudEngine && loudEngine->lifecycleState() == QWebEnginePage::LifecycleState::Discarded; },
            [&] { click(loud); })
        .then(
            "a box again in the tab shown", [&] { return boxSays(QStringLiteral("第 1 次提示")); },
            [&] {
                EXPECT_FALSE(loudEngine->isBoxFlood()) << "a new document";
                grab("page-box-after-discard");
                session.closeTab(loud);
            })
        .then("the loud tab closed", [&] {
            settle();
            return loudEngine.isNull();
        });
    ASSERT_TRUE(script.run(closeEverything()));
}

// The user goes to another program: the keyboard goes to the screen's root
// window, which is no window of ours.
void leaveForAnotherProgram() {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--maxdepth"),
                                             QStringLiteral("0"), QStringLiteral("--name"), QString()});
    ASSERT_TRUE(search.waitForFinished(patienceMs));
    const QString root = QString::fromLatin1(search.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(root.isEmpty());
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), root}),
        0);
    ASSERT_TRUE(test::waitOnEvents([] { return QGuiApplication::focusWindow() == nullptr; }, patienceMs));
}

// The other window was in use last, then the user went to another program. A
// late alert of this window's page, behind it, is answered at once and opens
// no box; the other window's late alert waits there, still when the user is
// back in it, and the user answers it.
TEST_P(WindowOverEnginePageBoxPlaceEndToEnd, AwayFromUsABoxWaitsOnlyInTheWindowLastUsed) {
    openLoaded("/one");
    countBoxes();
    auto other = std::make_unique<OtherEngineWindow>(clock, otherFolder);
    ASSERT_TRUE(other->showActive());
    other->session.open(server.url("/two"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    ASSERT_TRUE(test::waitOnEvents([&] { return other->loaded(server.url("/two")); }, patienceMs));
    ASSERT_NO_FATAL_FAILURE(leaveForAnotherProgram());

    session.open(server.url("/late"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    EXPECT_TRUE(test::waitOnEvents([&] { return pageTitle() == QStringLiteral("answered"); }, patienceMs))
        << pageTitle().toStdString();
    EXPECT_TRUE(shownBoxes.empty()) << shownBoxes.size() << " boxes shown behind the window last used";
    grab("page-box-away-behind-last-window");

    const auto otherTitle = [&] {
        auto* page = dynamic_cast<WebTabPage*>(other->session.activePage());
        return page && page->enginePage() ? page->enginePage()->title() : QString();
    };
    const auto otherBox = [&]() -> WebPageDialog* {
        for (auto* box : other->view->findChildren<WebPageDialog*>())
            if (box->isVisible() && !box->isAnswered()) return box;
        return nullptr;
    };
    other->session.open(server.url("/late"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    BoxScript script;
    script
        .then(
            "the other window's box waits while the user is away",
            [&] { return otherBox() != nullptr && QGuiApplication::focusWindow() == nullptr; },
            [&] {
                EXPECT_EQ(otherBox()->messageLabel()->text(), QStringLiteral("迟到的提示"));
                grabOther(*other, "page-box-away-last-window");
                // The user comes back: the X server gives the window the keyboard.
                EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                            {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                             QString::number(other->view->winId())}),
                          0);
            })
        .then(
            "the user back in the other window, its box still waits",
            [&] { return QGuiApplication::focusWindow() == other->view->windowHandle() && otherBox() != nullptr; },
            [&] { QTest::mouseClick(otherBox()->acceptButton(), Qt::LeftButton); })
        .then("the other page has its answer", [&] { return otherTitle() == QStringLiteral("answered"); });
    ASSERT_TRUE(script.run([&] {
        closeEverything()();
        other->session.closeAllTabs();
    }));
    EXPECT_TRUE(shownBoxes.empty());
    other->session.closeAllTabs();
}

// A page loops on alert() in a window not in use: its boxes, answered unseen,
// make a flood, and the shown page rests under a cover. Paused, the loop
// still asks (it never ends the task the engine would pause it after), so
// the page is discarded and asks no more, the cover kept. The user who comes
// to the window finds the cover over a page at rest, not a page that spins;
// its one button brings the page back, loaded anew, which asks again, in a box.
TEST_P(WindowOverEnginePageBoxPlaceEndToEnd, AFloodShownInAWindowNotInUseRestsUntilTheUserBringsItBack) {
    QPointer<WebTabEnginePage> loud;
    ASSERT_NO_FATAL_FAILURE(pauseALoop(loud));
    EXPECT_TRUE(loud->isBoxFlood());
    QPointer<PausedPageCover> cover = loud->pausedCover();
    QWidget* pageView = activeEnginePage()->view();
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->parentWidget(), pageView);
    EXPECT_EQ(cover->geometry(), pageView->rect());
    EXPECT_TRUE(cover->rect().contains(cover->card()->geometry()));
    EXPECT_EQ(cover->titleLabel()->text(), QStringLiteral("此网页已暂停"));
    EXPECT_EQ(cover->resumeButton()->text(), QStringLiteral("继续运行"));
    ASSERT_TRUE(loopStops(*loud, "with another window in use"));
    grab("page-paused-window-not-in-use");

    // The user comes to the window: the page still rests, with one way back.
    ASSERT_NO_FATAL_FAILURE(comeBackToTheWindow());
    EXPECT_NE(loud->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    EXPECT_TRUE(cover && cover->isVisible());
    EXPECT_EQ(shownBox(), nullptr);
    ASSERT_TRUE(loopStops(*loud, "with its window in use"));
    grab("page-paused-window-in-use");

    BoxScript script;
    script
        .then(
            "the page brought back", [] { return true; },
            [&] { QTest::mouseClick(cover->resumeButton(), Qt::LeftButton); })
        .then(
            "a box in the window in use",
            [&] {
                auto* box = shownBox();
                return box && box->messageLabel()->text().endsWith(QStringLiteral(" 次提示"));
            },
            [&] {
                EXPECT_EQ(loud->pausedCover(), nullptr);
                EXPECT_EQ(loud->lifecycleState(), QWebEnginePage::LifecycleState::Active);
                EXPECT_FALSE(loud->isBoxFlood());
                grab("page-box-after-pause");
                session.closeAllTabs();
            })
        .then("the loud tab closed", [&] {
            settle();
            return loud.isNull();
        });
    ASSERT_TRUE(script.run(closeEverything()));
    EXPECT_TRUE(cover.isNull());
}

// A navigation the user asks for leaves a page that loops on alert(),
// whether it rests under the cover or shows its box: the old document goes
// first, so none of its boxes holds the new one.
TEST_P(WindowOverEnginePageBoxPlaceEndToEnd, ALoopingPageIsLeftByATypedAddressAReloadOrBack) {
    enum class Start { Paused, BoxShown };
    enum class Leave { TypedAddress, Reload, Back };
    const struct {
        const char* name;
        Start start;
        Leave leave;
    } cases[] = {
        {"paused, an address typed", Start::Paused, Leave::TypedAddress},
        {"paused, back", Start::Paused, Leave::Back},
        {"its box shown, an address typed", Start::BoxShown, Leave::TypedAddress},
        {"its box shown, back", Start::BoxShown, Leave::Back},
        // Last: its box waits until every tab goes.
        {"paused, reloaded", Start::Paused, Leave::Reload},
    };
    // A tab that stays while each case's tabs come and go.
    openLoaded("/quiet");
    const std::vector<std::string> kept = tabIDs();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QPointer<WebTabEnginePage> loud;
        if (test.start == Start::Paused) {
            ASSERT_NO_FATAL_FAILURE(pauseALoop(loud));
            ASSERT_NO_FATAL_FAILURE(comeBackToTheWindow());
        } else {
            openLoaded("/one");
            session.open(server.url("/alerts"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
        }
        const QUrl away = server.url("/two");
        std::size_t requested = 0;
        BoxScript script;
        script
            .then(
                "the looping page",
                [&] {
                    loud = activeTabEnginePage();
                    return loud && (test.start == Start::Paused ? loud->pausedCover() != nullptr
                                                                : boxSays(QStringLiteral("第 1 次提示")));
                },
                [&] {
                    switch (test.leave) {
                        case Leave::TypedAddress: typeAddress(away); break;
                        case Leave::Reload:
                            requested = requestsFor("/alerts");
                            session.reload();
                            break;
                        case Leave::Back: session.goBack(); break;
                    }
                })
            .then(
                "left",
                [&] {
                    const auto runtime = session.activeRuntime();
                    switch (test.leave) {
                        case Leave::TypedAddress: return runtime.committedURL == away && !runtime.isLoading;
                        case Leave::Back: return runtime.committedURL == server.url("/one") && !runtime.isLoading;
                        // The page loaded anew asks again, in a box, the user being here:
                        // one of its first (the old document had asked more).
                        case Leave::Reload: {
                            auto* box = shownBox();
                            const QString text = box ? box->messageLabel()->text() : QString();
                            const int asked = text.mid(2, text.size() - 6).toInt();
                            return text.startsWith(QStringLiteral("第 ")) && asked >= 1 && asked <= PageBoxFlood::limit;
                        }
                    }
                    return false;
                },
                [&] {
                    EXPECT_EQ(loud->pausedCover(), nullptr);
                    EXPECT_EQ(loud->lifecycleState(), QWebEnginePage::LifecycleState::Active);
                    // Reloaded as anywhere: the server is asked again, not the cache.
                    if (test.leave == Leave::Reload) EXPECT_GT(requestsFor("/alerts"), requested);
                    if (test.leave != Leave::Reload) {
                        EXPECT_EQ(shownBox(), nullptr);
                        EXPECT_TRUE(loopStops(*loud, "the page left"));
                        EXPECT_TRUE(pageTitle() == QStringLiteral("/two") || pageTitle() == QStringLiteral("/one"))
                            << pageTitle().toStdString();
                    }
                    grab((std::string("page-loop-left-") + std::to_string(&test - cases)).c_str());
                    if (test.leave == Leave::Reload) {
                        session.closeAllTabs();
                        return;
                    }
                    // The case's tabs go; the window stays.
                    for (const auto& id : tabIDs())
                        if (std::find(kept.begin(), kept.end(), id) == kept.end()) session.closeTab(id);
                })
            .then("the case's tabs closed", [&] {
                settle();
                return loud.isNull();
            });
        ASSERT_TRUE(script.run(closeEverything()));
    }
}

const auto windowEngineChromes =
    ::testing::Values(WindowEngineChrome{"Card", BrowserScope::Normal, BrowserPageView::Chrome::Card},
                      WindowEngineChrome{"IncognitoWindow", BrowserScope::Incognito, BrowserPageView::Chrome::Window});
const auto windowEngineChromeName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(WindowChromes, WindowOverEngineTabsEndToEnd, windowEngineChromes, windowEngineChromeName);
INSTANTIATE_TEST_SUITE_P(WindowChromes, WindowOverEngineFindEndToEnd, windowEngineChromes, windowEngineChromeName);
INSTANTIATE_TEST_SUITE_P(WindowChromes, WindowOverEngineErrorPageEndToEnd, windowEngineChromes, windowEngineChromeName);
INSTANTIATE_TEST_SUITE_P(WindowChromes, WindowOverEngineCrashEndToEnd, windowEngineChromes, windowEngineChromeName);
INSTANTIATE_TEST_SUITE_P(WindowChromes, WindowOverEnginePageBoxEndToEnd, windowEngineChromes, windowEngineChromeName);
INSTANTIATE_TEST_SUITE_P(WindowChromes, WindowOverEnginePageBoxPlaceEndToEnd, windowEngineChromes,
                         windowEngineChromeName);

}  // namespace
}  // namespace qiv::test
