#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Toolbar/BrowserToolbar.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "BrowserFeature/Views/Window/BrowserFindBar.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "BrowserFeature/Views/Window/ExternalAppPrompt.h"
#include "BrowserFeature/Views/Window/FormPromptHost.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"
#include "BrowserFeature/tests/FakeBrowserDownloadFileSystem.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <filesystem>
#include <map>
#include <memory>

namespace qiv::test {
namespace {

// A whole browser window over a session with a download centre, carrying
// window keys as the shell's menus give them to the window: Ctrl+L opens the
// location, the platform's quit keys quit.
class WindowModalKeysTest : public BrowserWindowFixture {
public:
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "Downloads");
        center = std::make_unique<BrowserDownloadCenter>(&downloadStore, files, clock);
        Options options{.downloads = center.get()};
        options.openExternal = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        options.externalAppName = [](const QUrl&) { return std::optional<QString>(QStringLiteral("邮件")); };
        session = make(options);
        seed(*session, {web("T1", "https://a.test/"), web("T2", "https://b.test/")}, "T1");
        session->setVisible(true);
        view = std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{*session, clock, clock},
                                                 BrowserPageView::Chrome::Window);
        view->resize(1000, 700);
        windowKey("openLocation", QKeySequence(Qt::CTRL | Qt::Key_L));
        for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Quit)) windowKey("quit", keys);
        showActive(*view);
        settle();
    }
    void TearDown() override {
        const auto pending = center->state().confirmations;
        for (const auto& c : pending) center->cancelConfirmation(c.id);
        settle();
        for (auto& task : waiting) runTask(std::move(task));
        view.reset();
    }

    void windowKey(const std::string& name, const QKeySequence& keys) {
        auto* action = new QAction(view.get());
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, [this, name] { ++triggered[name]; });
        view->addAction(action);
    }
    // A download of the window's scope that waits for the user's answer.
    void requestDownload(const std::string& id) {
        BrowserDownloadRequest r;
        r.id = id;
        r.scope = BrowserScope::Normal;
        r.suggestedName = "report.pdf";
        r.url = QUrl("https://cdn.example/files/x");
        r.pageURL = QUrl("https://www.example.com/page");
        r.mimeType = "application/pdf";
        r.expectedBytes = 1000;
        waiting.push_back(center->requestDestination(r));
        settle();
    }
    // The key goes where the keyboard is, as a person's would.
    static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        settle();
    }
    static bool hasKeyboard(const QWidget* widget) {
        QWidget* focused = QApplication::focusWidget();
        return widget && focused && (focused == widget || widget->isAncestorOf(focused));
    }
    QLineEdit* addressField() const { return view->toolbar()->omnibox()->field(); }
    std::vector<std::string> formCalls() const {
        std::vector<std::string> calls;
        for (const auto& call : factory.log->callsOf("T1"))
            if (call.starts_with("performFormAction")) calls.push_back(call);
        return calls;
    }

    TemporaryFolder folder;
    FakeBrowserDownloadFileSystem files{folder.path() / "Downloads"};
    InMemoryBrowserDownloadStore downloadStore{BrowserDownloadSnapshot()};
    std::unique_ptr<BrowserDownloadCenter> center;
    std::vector<QCoro::Task<std::optional<QUrl>>> waiting;
    std::vector<QUrl> opened;
    std::map<std::string, int> triggered;
    std::unique_ptr<BrowserSession> session;
    // Before the session goes.
    std::unique_ptr<BrowserPageView> view;
};

TEST_F(WindowModalKeysTest, TheFindKeysWorkFromTheAddressFieldAndTheFindField) {
    const auto findCalls = [&] {
        std::vector<std::string> calls;
        for (const auto& call : factory.log->callsOf("T1"))
            if (call.starts_with("find")) calls.push_back(call);
        return calls;
    };
    QLineEdit* address = addressField();
    address->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(address); }, test::patienceMs));
    pressKey(Qt::Key_F, Qt::ControlModifier);
    auto* bar = view->findBar();
    ASSERT_TRUE(session->state().find.isVisible);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(bar->field()); }, test::patienceMs));

    QTest::keyClicks(bar->field(), "abc");
    settle();
    ASSERT_EQ(session->state().find.query, "abc");
    const auto typed = findCalls().size();
    pressKey(Qt::Key_G, Qt::ControlModifier);
    pressKey(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    const auto calls = findCalls();
    ASSERT_EQ(calls.size(), typed + 2);
    EXPECT_EQ(calls[typed], "find abc");
    EXPECT_EQ(calls[typed + 1], "find abc backwards");
    EXPECT_TRUE(hasKeyboard(bar->field())) << "the caret stays in the field";
    EXPECT_EQ(bar->field()->text(), "abc");
    EXPECT_FALSE(showAndGrab(*view, QStringLiteral("browser-window-find-keys")).isNull());
}

TEST_F(WindowModalKeysTest, TheDownloadConfirmationHoldsTheKeyboardAndOnlyQuittingPasses) {
    QLineEdit* address = addressField();
    address->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(address); }, test::patienceMs));
    QTest::keyClicks(address, "abc");

    requestDownload("d1");
    auto* confirmation = view->modalHost()->confirmationContainer();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(confirmation); }, test::patienceMs))
        << "the keyboard moves to it";
    const QString typed = address->text();

    // Typing and the window's keys reach nothing behind it.
    pressKey(Qt::Key_X);
    pressKey(Qt::Key_L, Qt::ControlModifier);
    pressKey(Qt::Key_F, Qt::ControlModifier);
    pressKey(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(address->text(), typed);
    EXPECT_EQ(triggered["openLocation"], 0);
    EXPECT_FALSE(session->state().find.isVisible);
    EXPECT_EQ(session->activeTab()->id(), "T1");
    // A key sent to the field behind goes nowhere, and the keyboard stays with the confirmation.
    QTest::keyClick(address, Qt::Key_Y);
    settle();
    EXPECT_EQ(address->text(), typed);
    EXPECT_TRUE(hasKeyboard(confirmation));
    // Quitting still works.
    pressKey(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered["quit"], 1);
    EXPECT_FALSE(showAndGrab(*view, QStringLiteral("browser-window-confirmation-holds-keys")).isNull());

    // Return answers the confirmation; then the keyboard goes back where it was.
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(center->state().confirmations.empty());
    EXPECT_EQ(view->modalHost()->confirmationContainer(), nullptr);
    EXPECT_EQ(session->activeTab()->url, url("https://a.test/")) << "the tab did not navigate";
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(address); }, test::patienceMs));
    pressKey(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(triggered["openLocation"], 1);
}

TEST_F(WindowModalKeysTest, ASheetHoldsTheKeyboardToo) {
    session->sheets().present(BrowserModal::settings());
    settle();
    auto* sheet = view->modalHost()->sheetContainer();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(sheet); }, test::patienceMs));
    pressKey(Qt::Key_L, Qt::ControlModifier);
    pressKey(Qt::Key_Tab, Qt::ControlModifier);
    pressKey(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(triggered["openLocation"], 0);
    EXPECT_EQ(session->activeTab()->id(), "T1");
    EXPECT_FALSE(session->state().find.isVisible);
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(session->sheets().modal().has_value());
}

TEST_F(WindowModalKeysTest, AnAlertOverASheetTakesReturnAndEscapeAndTheSheetTakesThemAfter) {
    session->sheets().present(BrowserModal::settings());
    settle();
    ASSERT_NE(view->modalHost()->sheetContainer(), nullptr);

    // Return: the alert's action, not the sheet's "完成".
    session->pageRequestsFormConfirmation("T1", BrowserFormPromptKind::Resubmission);
    settle();
    ASSERT_NE(view->formPrompt()->container(), nullptr);
    EXPECT_FALSE(view->modalHost()->isEnabled()) << "the sheet beneath takes no keys";
    EXPECT_TRUE(hasKeyboard(view->formPrompt()->container()));
    EXPECT_FALSE(showAndGrab(*view, QStringLiteral("browser-window-alert-over-sheet")).isNull());
    pressKey(Qt::Key_Return);
    EXPECT_EQ(formCalls(),
              (std::vector<std::string>{"performFormAction " +
                                        std::to_string(static_cast<int>(BrowserFormAction::Kind::ConfirmPending))}));
    EXPECT_FALSE(session->state().pendingFormPrompt);
    EXPECT_EQ(session->sheets().modal(), BrowserModal::settings());
    EXPECT_TRUE(view->modalHost()->isEnabled());
    EXPECT_TRUE(hasKeyboard(view->modalHost()->sheetContainer()));

    // Escape: the alert's cancel; the sheet stays.
    session->pageRequestsExternalOpen("T1", url("mailto:someone@example.com"));
    settle();
    ASSERT_NE(view->externalAppPrompt()->container(), nullptr);
    EXPECT_FALSE(view->modalHost()->isEnabled());
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(session->state().pendingExternalURL);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(session->sheets().modal(), BrowserModal::settings());
    EXPECT_TRUE(view->modalHost()->isEnabled());

    // With the alerts gone the sheet answers its keys again.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(session->sheets().modal().has_value());
}

}  // namespace
}  // namespace qiv::test
