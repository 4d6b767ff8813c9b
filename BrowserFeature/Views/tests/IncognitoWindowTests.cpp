#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "BrowserFeature/Views/tests/DownloadsPageFixture.h"
#include "TestSupport/Patience.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <functional>
#include <string>
#include <vector>

namespace qiv::test {
namespace {

// The controller over real incognito sessions of scripted pages and the real
// download centre; the engine's two releases are recorded, with what had
// already happened when each ran.
class IncognitoWindowTest : public DownloadsPageFixture {
public:
    void SetUp() override {
        DownloadsPageFixture::SetUp();
        store = std::make_unique<InMemoryBrowserDownloadStore>(BrowserDownloadSnapshot({}, std::nullopt));
        center = std::make_unique<BrowserDownloadCenter>(store.get(), files, clock);
        center->setDriver(driver);
        controller = std::make_unique<IncognitoWindowController>(IncognitoWindowController::Dependencies{
            .makeSession = [this] { return makeParts(); },
            .downloads = center.get(),
            .releaseHelpers = [this] { record("helpers"); },
            .clock = clock,
            .sleeper = clock,
            .dressWindow = [this](QWidget& window) {
                dressed.push_back(&window);
                // The application's frame is set before the window shows.
                EXPECT_FALSE(window.isVisible());
            },
        });
        controller->setOnSessionEnded([this] { record("ended"); });
    }
    void TearDown() override {
        controller.reset();
        settle();
    }

    IncognitoSessionParts makeParts() {
        ++sessionsMade;
        auto session = make({.scope = BrowserScope::Incognito, .downloads = center.get()});
        session->setVisible(true);
        // Stands for the page factory the release holds.
        auto factoryHeld = std::make_shared<int>(sessionsMade);
        lastFactory = factoryHeld;
        return {std::move(session), [this, factoryHeld]() -> QCoro::Task<void> {
                    record("store");
                    co_return;
                }};
    }

    // Each step, with whether the incognito tabs were closed and the
    // incognito downloads gone by then.
    void record(const std::string& step) {
        const BrowserSession* running = ended ? ended.data() : nullptr;
        const bool tabsClosed = running && running->state().isEnded;
        const bool downloadsGone = center->items(BrowserScope::Incognito).empty();
        steps.push_back(step + (tabsClosed ? " tabs-closed" : "") + (downloadsGone ? " downloads-gone" : ""));
    }

    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static void activate(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, qiv::test::patienceMs));
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget, qiv::test::patienceMs));
    }

    std::unique_ptr<IncognitoWindowController> controller;
    QPointer<BrowserSession> ended;
    std::vector<std::string> steps;
    std::vector<QWidget*> dressed;
    std::weak_ptr<int> lastFactory;
    int sessionsMade = 0;
};

TEST_F(IncognitoWindowTest, OpeningShowsTheIncognitoWindowAndOnlyAsksFocusForTheAddressField) {
    EXPECT_EQ(controller->session(), nullptr);
    controller->open();
    BrowserSession* session = controller->session();
    ASSERT_NE(session, nullptr);
    IncognitoWindow* window = controller->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qiv::test::patienceMs));

    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("无痕窗口"));
    EXPECT_EQ(window->size(), QSize(1100, 760));
    EXPECT_EQ(window->minimumSize(), QSize(720, 480));
    EXPECT_EQ(session->scope(), BrowserScope::Incognito);
    EXPECT_EQ(window->pageView()->chrome(), BrowserPageView::Chrome::Window);
    EXPECT_EQ(window->pageView()->palette(), BrowserPalette::incognito());
    EXPECT_EQ(window->pageView()->geometry(), window->rect());
    // The session's own first tab only; the address field is asked for
    // focus, and the page the typed address goes to is made already.
    EXPECT_EQ(session->group().tabs().size(), 1u);
    EXPECT_EQ(session->state().focusRequest,
              (BrowserFocusRequest{BrowserFocusRequest::Target::AddressBar, 1}));
    EXPECT_NE(session->preparedPage(), nullptr);
    EXPECT_EQ(dressed, (std::vector<QWidget*>{window}));
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("incognito-window")).isNull());
}

TEST_F(IncognitoWindowTest, FurtherOpensReuseTheSessionAndAddTabs) {
    controller->open();
    BrowserSession* session = controller->session();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), qiv::test::patienceMs));

    // The session's blank first tab may take the address.
    controller->open(url("https://example.com/a"));
    ASSERT_TRUE(session->activeTab().has_value());
    EXPECT_EQ(session->activeTab()->url, url("https://example.com/a"));
    EXPECT_EQ(session->state().focusRequest.serial, 1);

    // Shown, over a web page: a new tab.
    const auto before = session->group().tabs().size();
    controller->open();
    EXPECT_EQ(controller->session(), session);
    EXPECT_EQ(session->group().tabs().size(), before + 1);
    EXPECT_FALSE(session->activeTab()->url.has_value());

    // Hidden but running, over a web page: only focus, and shown once more.
    controller->open(url("https://example.com/b"));
    ASSERT_EQ(session->activeTab()->url, url("https://example.com/b"));
    const auto shownTabs = session->group().tabs().size();
    const int serial = session->state().focusRequest.serial;
    controller->window()->hide();
    controller->open();
    EXPECT_EQ(session->group().tabs().size(), shownTabs);
    EXPECT_EQ(session->state().focusRequest,
              (BrowserFocusRequest{BrowserFocusRequest::Target::AddressBar, serial + 1}));
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(sessionsMade, 1);
}

TEST_F(IncognitoWindowTest, EndingTheSessionFinishesOnceInOrderAndTheNextOpenStartsAfresh) {
    // The store's release starts after the helpers' and is not waited for.
    const std::vector<std::string> finished = {"helpers tabs-closed downloads-gone",
                                               "ended tabs-closed downloads-gone",
                                               "store tabs-closed downloads-gone"};
    struct Case {
        const char* name;
        int extraTabs;
        std::function<void(IncognitoWindowController&, BrowserSession&)> end;
    };
    const std::vector<Case> cases = {
        {"close()", 2, [](IncognitoWindowController& c, BrowserSession&) { c.close(); }},
        {"window's close", 1, [](IncognitoWindowController& c, BrowserSession&) { c.window()->close(); }},
        {"last tab", 0, [](IncognitoWindowController&, BrowserSession& s) { s.closeActiveTab(); }},
        {"tabs one by one", 1, [](IncognitoWindowController&, BrowserSession& s) {
             s.closeActiveTab();
             s.closeActiveTab();
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        steps.clear();
        const int made = sessionsMade;
        controller->open();
        ended = controller->session();
        ASSERT_NE(ended, nullptr);
        for (int i = 0; i < row.extraTabs; ++i) controller->open(url("https://example.com/more"));
        running("D" + std::to_string(made), "file.zip", 10, 100, BrowserScope::Incognito);
        ASSERT_FALSE(center->items(BrowserScope::Incognito).empty());
        QPointer<QWidget> window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qiv::test::patienceMs));
        const std::string firstTab = ended->group().tabs().front().id();

        row.end(*controller, *ended);
        settle();

        EXPECT_EQ(steps, finished);
        EXPECT_EQ(controller->session(), nullptr);
        EXPECT_EQ(controller->window(), nullptr);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(ended.isNull());
        // A close after the end changes nothing.
        controller->close();
        EXPECT_EQ(steps.size(), 3u);

        controller->open();
        EXPECT_EQ(sessionsMade, made + 2);
        ASSERT_NE(controller->session(), nullptr);
        EXPECT_NE(controller->session()->group().tabs().front().id(), firstTab);
        EXPECT_NE(controller->window(), nullptr);
        EXPECT_EQ(dressed.back(), controller->window());
        // Leaves no window running into the next case.
        steps.clear();
        ended = controller->session();
        controller->close();
        settle();
        EXPECT_EQ(steps.size(), 3u);
    }
}

TEST_F(IncognitoWindowTest, ThePageFactoryOutlivesTheEndedSessionAndThenGoes) {
    controller->open();
    ended = controller->session();
    bool factoryAtSessionEnd = false;
    QObject::connect(ended.data(), &QObject::destroyed, [&] { factoryAtSessionEnd = !lastFactory.expired(); });
    controller->close();
    EXPECT_FALSE(lastFactory.expired());
    settle();
    EXPECT_TRUE(ended.isNull());
    EXPECT_TRUE(factoryAtSessionEnd);
    EXPECT_TRUE(lastFactory.expired());
}

TEST_F(IncognitoWindowTest, PrepareForTerminationEndsDownloadsAndHelpersButLeavesTheWindow) {
    controller->prepareForTermination();
    EXPECT_TRUE(steps.empty());

    controller->open();
    ended = controller->session();
    running("D1", "file.zip", 10, 100, BrowserScope::Incognito);
    controller->prepareForTermination();
    EXPECT_EQ(steps, (std::vector<std::string>{"helpers downloads-gone"}));
    EXPECT_EQ(controller->session(), ended.data());
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_FALSE(ended->state().isEnded);
}

TEST_F(IncognitoWindowTest, WithoutWindowsASessionRunsAlone) {
    controller->setPresentsWindows(false);
    controller->open(url("https://example.com/a"));
    ASSERT_NE(controller->session(), nullptr);
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_EQ(controller->session()->activeTab()->url, url("https://example.com/a"));
    EXPECT_FALSE(controller->isKeyWindow());
}

TEST_F(IncognitoWindowTest, IsKeyWindowFollowsTheActiveWindowThroughItsParents) {
    EXPECT_FALSE(controller->isKeyWindow());
    controller->open();
    IncognitoWindow* window = controller->window();
    activate(*window);
    EXPECT_TRUE(controller->isKeyWindow());

    // A dialog over a dialog over the window.
    QDialog sheet(window);
    QDialog inner(&sheet);
    activate(sheet);
    EXPECT_TRUE(controller->isKeyWindow());
    activate(inner);
    EXPECT_TRUE(controller->isKeyWindow());
    inner.hide();
    sheet.hide();

    QWidget other;
    other.resize(300, 200);
    activate(other);
    EXPECT_FALSE(controller->isKeyWindow());
    other.hide();
}

}  // namespace
}  // namespace qiv::test
