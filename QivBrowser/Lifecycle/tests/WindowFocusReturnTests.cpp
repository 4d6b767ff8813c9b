#include "QivBrowser/Lifecycle/WindowFocusReturn.h"

#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Gui/WindowManagerProcess.h"
#include "TestSupport/Patience.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace qiv {
namespace {

// Where the keyboard goes after a separate window closes, judged on a bare X
// server and under a window manager, with real key presses.
enum class FocusReturnDesktop { BareServer, WindowManager };

struct FocusReturnCase {
    const char* name;
    FocusReturnDesktop desktop;
    // A dialog of the main window (the save dialog, a notice) or a window of its own (incognito, login, the guide).
    bool dialog;
};

class WindowFocusReturnX11 : public ::testing::TestWithParam<FocusReturnCase> {
protected:
    // One window manager for the suite: started before any window of the process exists.
    static void SetUpTestSuite() {
        if (QGuiApplication::platformName() != u"xcb") return;
        windowManager = new WindowManagerProcess;
        started = windowManager->start();
    }
    static void TearDownTestSuite() {
        delete windowManager;
        windowManager = nullptr;
    }

    void SetUp() override {
        if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display (scripts/with-xvfb)";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        if (GetParam().desktop == FocusReturnDesktop::WindowManager) {
            if (started == WindowManagerProcess::Start::Unavailable)
                GTEST_SKIP() << windowManager->problem().toStdString();
            ASSERT_EQ(started, WindowManagerProcess::Start::Managing) << windowManager->problem().toStdString();
        }
    }

    // Real presses from the X server, to whichever window has its keyboard.
    void press(const char* keys) {
        ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("key"), QString::fromLatin1(keys)}), 0) << keys;
    }

    QString xdotool;
    static inline WindowManagerProcess* windowManager = nullptr;
    static inline WindowManagerProcess::Start started = WindowManagerProcess::Start::Unavailable;
};

// Without a window manager: the suite's own X server has none.
class WindowFocusReturnBareX11 : public WindowFocusReturnX11 {
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    void SetUp() override {
        WindowFocusReturnX11::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) ASSERT_FALSE(WindowManagerProcess::displayManaged()) << "a bare server";
    }
};

// The main window's search field comes first, the field the user was in
// second, and Ctrl+, is the window's shortcut. A separate window opens over
// it and is closed by a key; the next keys reach the shortcut and the field
// the user was in, not the search field.
void focusReturnScenario(const FocusReturnCase& param, const std::function<void(const char*)>& press) {
    WindowFocusReturn focusReturn;
    QWidget main;
    main.setWindowTitle(QStringLiteral("主窗口"));
    auto* layout = new QVBoxLayout(&main);
    auto* search = new QLineEdit(&main);
    search->setPlaceholderText(QStringLiteral("搜索"));
    auto* field = new QLineEdit(&main);
    auto* opener = new QPushButton(QStringLiteral("另存为…"), &main);
    layout->addWidget(search);
    layout->addWidget(field);
    layout->addWidget(opener);
    int settingsOpened = 0;
    auto* settings = new QAction(&main);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, &main, [&] { ++settingsOpened; });
    main.addAction(settings);
    main.resize(480, 200);
    main.move(40, 40);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, qiv::test::patienceMs));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, qiv::test::patienceMs));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, test::patienceMs));

    std::unique_ptr<QWidget> separate;
    if (param.dialog) {
        separate = std::make_unique<QDialog>(&main);
    } else {
        separate = std::make_unique<QWidget>(nullptr, Qt::Window);
    }
    separate->setWindowTitle(QStringLiteral("另一个窗口"));
    auto* inner = new QLineEdit(separate.get());
    auto* closeKey = new QAction(separate.get());
    closeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QObject::connect(closeKey, &QAction::triggered, separate.get(), &QWidget::close);
    separate->addAction(closeKey);
    separate->setGeometry(600, 300, 320, 120);
    separate->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(separate.get(), qiv::test::patienceMs));
    separate->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(separate.get(), qiv::test::patienceMs));
    inner->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == inner; }, test::patienceMs));

    press("ctrl+w");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !separate->isVisible(); }, test::patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, test::patienceMs))
        << "the main window has the keyboard again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, test::patienceMs))
        << "the field the user was in has the focus again";
    press("ctrl+comma");
    EXPECT_TRUE(QTest::qWaitFor([&] { return settingsOpened == 1; }, test::patienceMs)) << "Ctrl+, reaches the window";
    press("a");
    press("b");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("ab"); }, test::patienceMs))
        << field->text().toStdString();
    EXPECT_TRUE(search->text().isEmpty()) << "the search field took " << search->text().toStdString();
    EXPECT_FALSE(showAndGrab(main, QStringLiteral("focus-return-") + QString::fromLatin1(param.name)).isNull());
}

TEST_P(WindowFocusReturnX11, TheKeyboardGoesBackToTheFieldThatHadIt) {
    focusReturnScenario(GetParam(), [this](const char* keys) { press(keys); });
}

TEST_P(WindowFocusReturnBareX11, TheKeyboardGoesBackToTheFieldThatHadIt) {
    focusReturnScenario(GetParam(), [this](const char* keys) { press(keys); });
}

// Another program's window: made on an X connection of its own, it is
// another client to the server and to the window manager.
class ForeignWindow {
public:
    ForeignWindow() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t white = screen->white_pixel;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 900, 500, 240, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &white);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~ForeignWindow() {
        if (window_) xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }
    bool made() const { return window_ != 0; }
    xcb_window_t id() const { return window_; }
    bool hasKeyboard() const {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const bool has = reply && reply->focus == window_;
        std::free(reply);
        return has;
    }
    // What a task bar sends to close a window: the window manager asks the window to close.
    void askToClose(xcb_window_t window) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection_, 0, 17, "_NET_CLOSE_WINDOW");
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection_, cookie, nullptr);
        ASSERT_NE(atom, nullptr);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom->atom;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2;  // from a pager or task bar
        std::free(atom);
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

// The incognito window is closed from a task bar while another program is in
// front: the keyboard stays with that program, and no window of the
// application comes forward.
TEST_P(WindowFocusReturnX11, AWindowClosedFromATaskBarLeavesTheKeyboardWithTheProgramInFront) {
    WindowFocusReturn focusReturn;
    QWidget main;
    main.setWindowTitle(QStringLiteral("主窗口"));
    auto* field = new QLineEdit(&main);
    main.setGeometry(40, 40, 480, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, qiv::test::patienceMs));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, qiv::test::patienceMs));
    field->setFocus();

    std::unique_ptr<QWidget> separate;
    if (GetParam().dialog) {
        separate = std::make_unique<QDialog>(&main);
    } else {
        separate = std::make_unique<QWidget>(nullptr, Qt::Window);
    }
    separate->setWindowTitle(QStringLiteral("无痕窗口"));
    separate->setGeometry(600, 300, 320, 120);
    separate->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(separate.get(), qiv::test::patienceMs));
    separate->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(separate.get(), qiv::test::patienceMs));

    ForeignWindow other;
    ASSERT_TRUE(other.made());
    ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                          QString::number(other.id())}),
              0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::applicationState() != Qt::ApplicationActive && other.hasKeyboard(); },
        test::patienceMs));

    other.askToClose(static_cast<xcb_window_t>(separate->winId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !separate->isVisible(); }, test::patienceMs));
    // What must not happen has no event to wait for: a window activated
    // through the window manager takes it a moment, well within this bound.
    EXPECT_FALSE(QTest::qWaitFor([&] { return QApplication::activeWindow() != nullptr || !other.hasKeyboard(); },
                                 3000))
        << "the application took the keyboard back";
    EXPECT_TRUE(other.hasKeyboard());
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

// The main window comes to the front again after another program had the
// keyboard, and the field that had the focus has gone meanwhile (its page
// changed): the window keeps the keyboard itself, its shortcuts work, and
// typing reaches no field, least of all the title bar's search field, which
// comes first in the window's focus chain.
TEST_P(WindowFocusReturnX11, AWindowActivatedWithNoFieldOfItsOwnKeepsTheKeyboardItself) {
    WindowFocusReturn focusReturn;
    QWidget main;
    main.setWindowTitle(QStringLiteral("主窗口"));
    auto* layout = new QVBoxLayout(&main);
    auto* search = new QLineEdit(&main);
    auto* field = new QLineEdit(&main);
    layout->addWidget(search);
    layout->addWidget(field);
    int settingsOpened = 0;
    auto* settings = new QAction(&main);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, &main, [&] { ++settingsOpened; });
    main.addAction(settings);
    main.setGeometry(40, 40, 480, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, qiv::test::patienceMs));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, qiv::test::patienceMs));
    EXPECT_EQ(QApplication::focusWidget(), search) << "opened with no field chosen, its first field has the keyboard";
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, test::patienceMs));

    ForeignWindow other;
    ASSERT_TRUE(other.made());
    ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                          QString::number(other.id())}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == nullptr; }, test::patienceMs));
    if (GetParam().dialog) {
        field->hide();
    } else {
        delete field;
        field = nullptr;
    }
    ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                          QString::number(main.winId())}),
              0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, qiv::test::patienceMs));
    EXPECT_EQ(QApplication::focusWidget(), &main);
    // The shortcut after the letter: once it is heard, the letter has been delivered too.
    press("a");
    press("ctrl+comma");
    EXPECT_TRUE(QTest::qWaitFor([&] { return settingsOpened == 1; }, test::patienceMs)) << "Ctrl+, reaches the window";
    EXPECT_TRUE(search->text().isEmpty()) << "the search field took " << search->text().toStdString();
    EXPECT_FALSE(search->hasFocus());
}

std::string focusReturnCaseName(const ::testing::TestParamInfo<FocusReturnCase>& info) {
    QString name = QString::fromLatin1(info.param.name);
    name.remove(QLatin1Char('-'));
    return name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Openbox, WindowFocusReturnX11,
                         ::testing::Values(FocusReturnCase{"openbox-dialog", FocusReturnDesktop::WindowManager, true},
                                           FocusReturnCase{"openbox-window", FocusReturnDesktop::WindowManager, false}),
                         focusReturnCaseName);
INSTANTIATE_TEST_SUITE_P(BareServer, WindowFocusReturnBareX11,
                         ::testing::Values(FocusReturnCase{"bare-dialog", FocusReturnDesktop::BareServer, true},
                                           FocusReturnCase{"bare-window", FocusReturnDesktop::BareServer, false}),
                         focusReturnCaseName);

}  // namespace
}  // namespace qiv
