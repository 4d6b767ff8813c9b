#include "ShellFeature/Views/Menus/ShellCommands.h"

#include "ShellFeature/Modal/ShellModalStateChannel.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/tests/ShellFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qiv {
namespace {

using C = ShellCommand;
using test::word;

// A browser bridge whose incognito window is the key window.
class IncognitoKeyRouter final : public ShellBrowserRouting {
public:
    explicit IncognitoKeyRouter(QStringList& log) : log_(log) {}
    void openInput(const QString&) override {}
    void focusLocation() override {}
    bool perform(ShellCommand command) override {
        log_ << QStringLiteral("browser:") + word(command);
        return true;
    }
    bool performOutsideMainWindow(ShellCommand command) override {
        log_ << QStringLiteral("outside:") + word(command);
        return true;
    }

private:
    QStringList& log_;
};

class ShellCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        commands = std::make_unique<ShellCommands>(
            state, window,
            ShellCommands::Application{[this] { log << QStringLiteral("hide"); },
                                       [this] { log << QStringLiteral("quit"); },
                                       [this] { log << QStringLiteral("showMainWindow"); },
                                       [this] { return keyWindow; }});
    }

    // A connection-class layer over the main window.
    void showLayer() {
        modalWindow.visible = true;
        state.modalHost().setWindow(&modalWindow);
        state.modalHost().registerSource({QStringLiteral("vpn"), &channel, {}, [this] {
                                              log << QStringLiteral("dismiss");
                                              channel.send(std::nullopt);
                                          }});
        channel.send(ShellModalClass::Connection);
        ASSERT_TRUE(state.modalHost().isPresenting());
    }

    // The texts of a menu's entries, "-" for a separator.
    static QStringList texts(const QMenu* menu) {
        QStringList result;
        for (const QAction* action : menu->actions()) result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }

    QStringList log;
    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), SidebarDestination::Browser, 1280};
    QWidget window;
    QWidget* keyWindow = nullptr;
    test::FakeModalWindow modalWindow;
    ShellModalStateChannel channel;
    std::unique_ptr<ShellCommands> commands;
};

QStringList titles(std::initializer_list<std::variant<C, const char*>> entries) {
    QStringList result;
    for (const auto& entry : entries) {
        if (const C* command = std::get_if<C>(&entry)) result << title(*command);
        else result << QString::fromUtf8(std::get<const char*>(entry));
    }
    return result;
}

TEST_F(ShellCommandsTest, MenusStandInMenuBarOrderWithTheirGroups) {
    ASSERT_EQ(commands->menus().size(), allShellMenus.size());
    for (std::size_t i = 0; i < allShellMenus.size(); ++i) EXPECT_EQ(commands->menus()[i]->title(), title(allShellMenus[i]));
    const char* sep = "-";
    EXPECT_EQ(texts(commands->menus()[0]),
              titles({C::About, C::CheckForUpdates, sep, C::Settings, sep, C::HideApp, sep, C::Quit}));
    EXPECT_EQ(texts(commands->menus()[1]),
              titles({C::NewTab, C::NewIncognitoWindow, sep, C::OpenLocation, C::FocusSearch, sep, C::CloseTab,
                      C::CloseWindow, sep, C::Print, C::SaveAsPDF}));
    EXPECT_EQ(texts(commands->menus()[3]),
              titles({C::ToggleSidebar, sep, C::ShowBrowser, C::ShowCollections, C::ShowVPN, C::ShowMe, sep,
                      C::ZoomIn, C::ZoomOut, C::ActualSize, sep, C::Reload, sep, C::EnterFullScreen}));
    EXPECT_EQ(texts(commands->menus()[7]),
              titles({C::Minimize, C::ZoomWindow, sep, C::Downloads, sep, C::BringAllToFront}));
    for (ShellMenu menu : {ShellMenu::History, ShellMenu::Bookmarks, ShellMenu::Connection, ShellMenu::Help}) {
        QStringList expected;
        for (C command : appDefinedCommands(menu)) expected << title(command);
        EXPECT_EQ(texts(commands->menus()[static_cast<std::size_t>(menu)]), expected) << title(menu).toStdString();
    }
    std::unique_ptr<QMenuBar> bar(commands->makeMenuBar(nullptr));
    QStringList barTitles;
    for (const QAction* action : bar->actions()) barTitles << action->text();
    EXPECT_EQ(barTitles, (QStringList{"Qiv浏览器", "文件", "编辑", "显示", "历史记录", "书签", "连接", "窗口", "帮助"}));
}

TEST_F(ShellCommandsTest, EveryOwnCommandCarriesItsLinuxShortcutOnTheMainWindow) {
    for (C command : allShellCommands) {
        QAction* action = commands->action(command);
        if (isSystemProvided(command)) {
            EXPECT_EQ(action, nullptr) << toWire(command);
            continue;
        }
        ASSERT_NE(action, nullptr) << toWire(command);
        QList<QKeySequence> keys;
        for (const ShellShortcut& key : shortcuts(command)) keys << key.keySequence();
        EXPECT_EQ(action->shortcuts(), keys) << toWire(command);
        EXPECT_TRUE(window.actions().contains(action)) << toWire(command);
    }
}

// No key of ours is the desktop's (Super combinations, the lock screen, the
// terminal, switching workspaces) or one a text field answers (its standard
// editing keys, paste as plain text), and no two commands share one.
TEST_F(ShellCommandsTest, NoKeyIsTheDesktopsOrATextFieldsOrTakenTwice) {
    QList<QKeySequence> taken{
        QKeySequence(QStringLiteral("Ctrl+Shift+V")),   QKeySequence(QStringLiteral("Ctrl+Alt+L")),
        QKeySequence(QStringLiteral("Ctrl+Alt+T")),     QKeySequence(QStringLiteral("Ctrl+Alt+D")),
        QKeySequence(QStringLiteral("Ctrl+Alt+Del")),   QKeySequence(QStringLiteral("Ctrl+Alt+Backspace")),
        QKeySequence(QStringLiteral("Ctrl+Alt+Left")),  QKeySequence(QStringLiteral("Ctrl+Alt+Right")),
        QKeySequence(QStringLiteral("Ctrl+Alt+Up")),    QKeySequence(QStringLiteral("Ctrl+Alt+Down")),
        QKeySequence(QStringLiteral("Ctrl+Alt+Esc")),   QKeySequence(QStringLiteral("Alt+F2")),
    };
    for (int standard = QKeySequence::HelpContents; standard <= QKeySequence::Cancel; ++standard) {
        const auto key = static_cast<QKeySequence::StandardKey>(standard);
        // A text field's own keys; the document's (find, zoom, print, new, close, ...) are ours to give.
        switch (key) {
        // (Their Emacs-like extras on X11, Ctrl+D, Ctrl+K and Ctrl+U, stay the browser's as in Linux browsers.)
        case QKeySequence::Undo: case QKeySequence::Redo: case QKeySequence::Cut: case QKeySequence::Copy:
        case QKeySequence::Paste: case QKeySequence::SelectAll:
        case QKeySequence::DeleteStartOfWord: case QKeySequence::DeleteEndOfWord:
        case QKeySequence::Backspace: case QKeySequence::MoveToNextWord:
        case QKeySequence::MoveToPreviousWord: case QKeySequence::MoveToStartOfLine: case QKeySequence::MoveToEndOfLine:
        case QKeySequence::SelectNextWord: case QKeySequence::SelectPreviousWord: case QKeySequence::SelectStartOfLine:
        case QKeySequence::SelectEndOfLine: case QKeySequence::InsertLineSeparator: case QKeySequence::Deselect:
            taken << QKeySequence::keyBindings(key);
            break;
        default: break;
        }
    }
    std::map<QKeySequence, C> seen;
    for (C command : allShellCommands) {
        for (const ShellShortcut& key : shortcuts(command)) {
            EXPECT_EQ(key.keySequence()[0].keyboardModifiers() & Qt::MetaModifier, Qt::NoModifier)
                << toWire(command) << " " << key.label().toStdString();
            EXPECT_FALSE(taken.contains(key.keySequence())) << toWire(command) << " " << key.label().toStdString();
            const auto [at, fresh] = seen.emplace(key.keySequence(), command);
            EXPECT_TRUE(fresh) << toWire(command) << " shares " << key.label().toStdString() << " with "
                               << toWire(at->second);
        }
    }
}

// Real key presses on a shown window whose text field has the focus: the
// field keeps Ctrl+Shift+V (paste as plain text) and the connection answers
// Ctrl+Alt+V; Ctrl+H is history, F9 the sidebar, F11 full screen, Ctrl+J
// the downloads, F5 reloads and Ctrl+F5 or Shift+F5 reload past the cache,
// and nothing hides the window. With the VPN or settings page in front no
// reload reaches the browser's hidden tab.
TEST_F(ShellCommandsTest, KeysPressedInAFocusedFieldReachTheirCommandsAndLeaveTheFieldItsOwn) {
    test::FakeConnectionRouter connection(log);
    test::FakeBrowserRouter browser(log);
    state.setConnection(&connection);
    state.setBrowser(&browser);
    state.setSearchText(QStringLiteral("x"));  // a published change enables the connection's items
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 200, 30);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList log;
        DesignFrame page = DesignFrame::M06;  // the page in front when the key is pressed
    } cases[] = {
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"Ctrl+Alt+V", Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, {"outside:toggleConnection", "connection:toggleConnection", "showMainWindow"}},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, {"outside:showAllHistory", "browser:showAllHistory", "showMainWindow"}},
        {"Ctrl+J", Qt::Key_J, Qt::ControlModifier, {"outside:downloads", "browser:downloads", "showMainWindow"}},
        {"Ctrl+Alt+L", Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, {}},
        // Reload as every Linux browser has it; with Ctrl or Shift past the cache.
        {"F5", Qt::Key_F5, Qt::NoModifier, {"outside:reload", "browser:reload", "showMainWindow"}},
        {"Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, {"outside:reloadBypassingCache", "browser:reloadBypassingCache"}},
        {"Shift+F5", Qt::Key_F5, Qt::ShiftModifier, {"outside:reloadBypassingCache", "browser:reloadBypassingCache"}},
        // Only the incognito window, if it is the key window, may take these.
        {"F5 on VPN", Qt::Key_F5, Qt::NoModifier, {"outside:reload"}, DesignFrame::M01},
        {"Ctrl+F5 on VPN", Qt::Key_F5, Qt::ControlModifier, {"outside:reloadBypassingCache"}, DesignFrame::M01},
        {"Shift+F5 on VPN", Qt::Key_F5, Qt::ShiftModifier, {"outside:reloadBypassingCache"}, DesignFrame::M01},
        {"Ctrl+R on settings", Qt::Key_R, Qt::ControlModifier, {"outside:reload"}, DesignFrame::M10},
        {"Ctrl+F5 on settings", Qt::Key_F5, Qt::ControlModifier, {"outside:reloadBypassingCache"}, DesignFrame::M10},
        {"Shift+F5 on settings", Qt::Key_F5, Qt::ShiftModifier, {"outside:reloadBypassingCache"}, DesignFrame::M10},
        {"Ctrl+J on VPN", Qt::Key_J, Qt::ControlModifier, {"outside:downloads", "browser:downloads", "showMainWindow"},
         DesignFrame::M01},
    };
    for (const Case& c : cases) {
        state.open(c.page);
        ASSERT_EQ(state.currentFrame(), c.page) << c.name;
        log.clear();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_TRUE(field->hasFocus()) << c.name;
        EXPECT_TRUE(window.isVisible() && !window.isMinimized()) << c.name;
    }
    EXPECT_EQ(state.state().selection, SidebarDestination::Browser);  // downloads came last

    const bool collapsed = state.isSidebarCollapsed();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_NE(state.isSidebarCollapsed(), collapsed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(showAndGrab(window, QStringLiteral("shell-commands-keys-full-screen")).isNull());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    EXPECT_FALSE(window.isFullScreen());
}

TEST_F(ShellCommandsTest, ConnectionAndSupportItemsAreEnabledOnlyWithTheirRouters) {
    auto enabled = [&] {
        QStringList on;
        for (C command : {C::ToggleConnection, C::SwitchToAutoFastest, C::ChooseNode, C::SpeedTest,
                          C::CheckForUpdates, C::UploadDiagnostics, C::TermsOfService, C::PrivacyPolicy, C::Faq}) {
            if (commands->action(command)->isEnabled()) on << word(command);
        }
        return on;
    };
    EXPECT_EQ(enabled(), (QStringList{"chooseNode", "speedTest", "faq"}));

    auto connection = std::make_unique<test::FakeConnectionRouter>(log);
    auto support = std::make_unique<test::FakeSupportRouter>(log);
    state.setConnection(connection.get());
    state.setSupport(support.get());
    state.setSearchText(QStringLiteral("x"));  // any published change re-checks
    EXPECT_EQ(enabled().size(), 9);

    connection.reset();  // a router that went away counts as absent
    state.setSearchText(QString());
    EXPECT_FALSE(commands->action(C::ToggleConnection)->isEnabled());
    EXPECT_TRUE(commands->action(C::PrivacyPolicy)->isEnabled());
}

TEST_F(ShellCommandsTest, AShortcutActsWithNoMenuShown) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(state.state().selection, SidebarDestination::VPN);
    EXPECT_EQ(log, QStringList{"showMainWindow"});
}

// Another window given the commands takes their keys while it is active and
// the main window's stay unchanged; full screen goes to that window when key.
TEST_F(ShellCommandsTest, AWindowGivenTheCommandsTakesTheirKeysAndItsOwnFullScreen) {
    QWidget other;
    other.resize(300, 200);
    commands->addTo(other);
    for (C command : allShellCommands) {
        if (QAction* action = commands->action(command)) {
            EXPECT_TRUE(other.actions().contains(action)) << toWire(command);
            EXPECT_TRUE(window.actions().contains(action)) << toWire(command);
        }
    }
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, qiv::test::patienceMs));
    QTest::keyClick(&other, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(state.state().selection, SidebarDestination::VPN);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    keyWindow = &other;
    commands->run(C::EnterFullScreen);
    EXPECT_TRUE(other.isFullScreen());
    EXPECT_FALSE(window.isFullScreen());
    commands->run(C::EnterFullScreen);
    EXPECT_FALSE(other.isFullScreen());

    // A key window without the commands (a dialog): the main window's full screen.
    QWidget dialog;
    keyWindow = &dialog;
    commands->run(C::EnterFullScreen);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(dialog.isFullScreen());
    commands->run(C::EnterFullScreen);
}

// Another top-level window of the application without the commands (a guide
// window): the quit key still quits, the window's other keys stay its own.
TEST_F(ShellCommandsTest, QuitActsFromAnyWindowOfTheApplication) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    QWidget guide;
    guide.resize(300, 200);
    guide.show();
    guide.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&guide, qiv::test::patienceMs));
    QTest::keyClick(&guide, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(state.state().selection, SidebarDestination::Browser) << "a window command stays the main window's";
    EXPECT_TRUE(log.isEmpty());
    QTest::keyClick(&guide, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList{"quit"});
}

TEST_F(ShellCommandsTest, ATakenCommandBringsTheMainWindowForwardAndAnUntakenOneDoesNot) {
    commands->run(C::ShowMe);
    EXPECT_EQ(state.state().selection, SidebarDestination::Me);
    EXPECT_EQ(log, QStringList{"showMainWindow"});
    log.clear();
    commands->run(C::ToggleConnection);  // no connection router: not taken
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ShellCommandsTest, ApplicationItemsGoToTheApplication) {
    struct Case {
        C command;
        QStringList log;
    } cases[] = {{C::HideApp, {"hide"}}, {C::HideOthers, {}}, {C::ShowAll, {}}, {C::Quit, {"quit"}}};
    for (const Case& c : cases) {
        log.clear();
        commands->run(c.command);
        EXPECT_EQ(log, c.log) << toWire(c.command);
    }
}

TEST_F(ShellCommandsTest, UnderALayerASwallowedCommandDoesNothingAtAll) {
    showLayer();
    log.clear();
    for (C command : {C::ShowVPN, C::ToggleSidebar, C::About, C::FocusSearch}) commands->run(command);
    EXPECT_EQ(state.state().selection, SidebarDestination::Browser);
    EXPECT_EQ(state.state().sidebarPreference, SidebarPreference::Automatic);
    EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();

    commands->run(C::Quit);  // passes the layer
    EXPECT_EQ(log, QStringList{"quit"});
}

TEST_F(ShellCommandsTest, UnderALayerCloseTabClosesTheLayerAndNotTheWindow) {
    QWidget other;
    other.show();
    keyWindow = &other;
    showLayer();
    log.clear();
    commands->run(C::CloseTab);
    EXPECT_EQ(log, QStringList{"dismiss"});
    EXPECT_FALSE(state.modalHost().isPresenting());
    EXPECT_TRUE(other.isVisible());
}

TEST_F(ShellCommandsTest, TheIncognitoWindowTakesItsCommandsBeforeTheLayer) {
    IncognitoKeyRouter browser(log);
    state.setBrowser(&browser);
    showLayer();
    log.clear();
    commands->run(C::NewTab);
    EXPECT_EQ(log, QStringList{"outside:newTab"});
    EXPECT_TRUE(state.modalHost().isPresenting());
}

TEST_F(ShellCommandsTest, CloseTabClosesTheKeyWindowOnlyWhenNoTabWasClosed) {
    QWidget other;
    other.show();
    keyWindow = &other;
    commands->run(C::CloseTab);  // no browser: nothing took it
    EXPECT_FALSE(other.isVisible());

    other.show();
    test::FakeBrowserRouter browser(log);
    state.setBrowser(&browser);
    log.clear();
    commands->run(C::CloseTab);
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(log, (QStringList{"outside:closeTab", "browser:closeTab"}));  // and not brought forward
}

TEST_F(ShellCommandsTest, FullScreenTogglesTheMainWindow) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs));
    commands->run(C::EnterFullScreen);
    EXPECT_TRUE(window.isFullScreen());
    commands->run(C::EnterFullScreen);
    EXPECT_FALSE(window.isFullScreen());
}

}  // namespace
}  // namespace qiv
