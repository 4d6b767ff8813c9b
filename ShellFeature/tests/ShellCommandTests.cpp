#include "ShellFeature/Commands/GlobalHotkeyAction.h"
#include "ShellFeature/Commands/ShellCommand.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace qiv {
namespace {

using C = ShellCommand;
using Mod = ShellModifier;

std::string shellCommandText(const QString& value) {
    return value.toStdString();
}

// Every default shortcut as a Linux user reads it.
TEST(ShellCommandShortcut, Texts) {
    const struct {
        C command;
        const char* label;
    } cases[] = {
        {C::Settings, "Ctrl+,"},
        {C::HideOthers, "Ctrl+Alt+H"},
        {C::Quit, "Ctrl+Q"},
        {C::NewTab, "Ctrl+T"},
        {C::NewIncognitoWindow, "Ctrl+Shift+N"},
        {C::OpenLocation, "Ctrl+L"},
        {C::FocusSearch, "Ctrl+K"},
        {C::CloseTab, "Ctrl+W"},
        {C::CloseWindow, "Ctrl+Shift+W"},
        {C::Print, "Ctrl+P"},
        {C::SaveAsPDF, "Ctrl+Shift+S"},
        {C::Find, "Ctrl+F"},
        {C::FindNext, "Ctrl+G"},
        {C::FindPrevious, "Ctrl+Shift+G"},
        {C::ToggleSidebar, "F9"},
        {C::ShowBrowser, "Ctrl+1"},
        {C::ShowCollections, "Ctrl+2"},
        {C::ShowVPN, "Ctrl+3"},
        {C::ShowMe, "Ctrl+4"},
        {C::ZoomIn, "Ctrl++"},
        {C::ZoomOut, "Ctrl+-"},
        {C::ActualSize, "Ctrl+0"},
        {C::Reload, "Ctrl+R"},
        {C::EnterFullScreen, "F11"},
        {C::Back, "Ctrl+["},
        {C::Forward, "Ctrl+]"},
        {C::Home, "Ctrl+Shift+H"},
        {C::ReopenClosedTab, "Ctrl+Shift+T"},
        {C::ShowAllHistory, "Ctrl+Y"},
        {C::ClearBrowsingData, "Ctrl+Shift+Backspace"},
        {C::AddBookmark, "Ctrl+D"},
        {C::ShowBookmarks, "Ctrl+Alt+B"},
        {C::ToggleConnection, "Ctrl+Alt+V"},
        {C::Minimize, "Ctrl+M"},
        {C::Downloads, "Ctrl+J"},
    };
    std::size_t withShortcut = 0;
    for (const C command : allShellCommands) withShortcut += shortcut(command).has_value();
    EXPECT_EQ(withShortcut, std::size(cases));
    for (const auto& c : cases) {
        const std::optional<ShellShortcut> key = shortcut(c.command);
        ASSERT_TRUE(key) << toWire(c.command);
        EXPECT_EQ(shellCommandText(key->label()), c.label) << toWire(c.command);
        // The key sequence reads back as the same combination.
        EXPECT_EQ(QKeySequence::fromString(key->label(), QKeySequence::PortableText), key->keySequence());
    }
}

// The further keys act alike; a command without a default has none.
TEST(ShellCommandShortcut, FurtherKeysFollowTheDefault) {
    const struct {
        C command;
        QStringList labels;
    } cases[] = {
        {C::ZoomIn, {"Ctrl++", "Ctrl+=", "Ctrl+Shift++"}},
        {C::ShowAllHistory, {"Ctrl+Y", "Ctrl+H"}},
        // Linux browsers' reload key beside the default.
        {C::Reload, {"Ctrl+R", "F5"}},
        {C::ZoomOut, {"Ctrl+-"}},
        {C::HideApp, {}},
    };
    for (const auto& c : cases) {
        QStringList labels;
        for (const ShellShortcut& key : shortcuts(c.command)) labels << key.label();
        EXPECT_EQ(labels, c.labels) << toWire(c.command);
    }
    for (const C command : allShellCommands) {
        const std::vector<ShellShortcut> keys = shortcuts(command);
        EXPECT_EQ(keys.empty() ? std::nullopt : std::optional(keys.front()), shortcut(command)) << toWire(command);
    }
}

TEST(ShellCommandShortcut, LabelIgnoresTheOrderModifiersWereGivenIn) {
    const ShellShortcut a(QStringLiteral("b"), {Mod::Command, Mod::Option});
    const ShellShortcut b(QStringLiteral("b"), {Mod::Option, Mod::Command});
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ShellShortcut>{}(a), std::hash<ShellShortcut>{}(b));
    EXPECT_EQ(shellCommandText(ShellShortcut(QStringLiteral("s"), {Mod::Command, Mod::Control}).label()), "Super+Ctrl+S");
    EXPECT_EQ(shellCommandText(
                  ShellShortcut(QStringLiteral("x"), {Mod::Command, Mod::Shift, Mod::Option, Mod::Control}).label()),
              "Super+Ctrl+Alt+Shift+X");
    EXPECT_EQ(shellCommandText(ShellShortcut(QStringLiteral("delete"), {}).label()), "Backspace");
    EXPECT_EQ(shellCommandText(ShellShortcut(QStringLiteral("t"), {}).label()), "T");
    EXPECT_NE(ShellShortcut(QStringLiteral("t"), {Mod::Command}), ShellShortcut(QStringLiteral("t"), {Mod::Control}));
}

TEST(ShellCommandShortcut, AKeyIsOneCharacterOrDelete) {
    EXPECT_NO_THROW(ShellShortcut(QStringLiteral("é"), {Mod::Command}));
    EXPECT_NO_THROW(ShellShortcut(QStringLiteral("😀"), {}));
    EXPECT_EQ(ShellShortcut(QStringLiteral("f1"), {}).keySequence(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(ShellShortcut(QStringLiteral("f12"), {Mod::Shift}).keySequence(), QKeySequence(Qt::SHIFT | Qt::Key_F12));
    EXPECT_EQ(shellCommandText(ShellShortcut(QStringLiteral("f5"), {Mod::Command}).label()), "Ctrl+F5");
    for (const QString& key :
         {QString(), QStringLiteral("tt"), QStringLiteral("Delete"), QStringLiteral("⌘T"), QStringLiteral("F11"),
          QStringLiteral("f0"), QStringLiteral("f13"), QStringLiteral("f01")}) {
        EXPECT_THROW(ShellShortcut(key, {Mod::Command}), InvalidShellShortcutError) << shellCommandText(key);
    }
}

TEST(ShellModifierWords, ExactlyTheFour) {
    for (const Mod modifier : allShellModifiers) EXPECT_EQ(fromWire<Mod>(toWire(modifier)), modifier);
    for (const char* word : {"Command", "COMMAND", "cmd", "ctrl", "command ", ""}) {
        EXPECT_EQ(fromWire<Mod>(word), std::nullopt) << word;
    }
}

TEST(ShellCommandTable, WordsTitlesAndMenus) {
    EXPECT_EQ(allShellCommands.size(), 50u);
    std::unordered_set<std::string> words;
    for (const C command : allShellCommands) {
        words.insert(std::string(toWire(command)));
        EXPECT_EQ(fromWire<C>(toWire(command)), command);
    }
    EXPECT_EQ(words.size(), 50u);
    EXPECT_EQ(fromWire<C>("NewTab"), std::nullopt);
    EXPECT_EQ(fromWire<C>("new_tab"), std::nullopt);
    EXPECT_EQ(toWire(C::SaveAsPDF), "saveAsPDF");
    EXPECT_EQ(toWire(C::Faq), "faq");
    EXPECT_EQ(shellCommandText(title(C::About)), "关于 Qiv浏览器");
    EXPECT_EQ(shellCommandText(title(C::FocusSearch)), "Qiv 搜索");
    EXPECT_EQ(shellCommandText(title(C::StandardEditing)), "撤销 / 重做 / 剪切 / 拷贝 / 粘贴 / 全选");
    EXPECT_EQ(shellCommandText(title(C::ToggleConnection)), "连接");
    EXPECT_EQ(shellCommandText(title(ShellMenu::View)), "显示");
    EXPECT_EQ(menu(C::Downloads), ShellMenu::Window);
}

TEST(ShellCommandTable, AppDefinedCommandsByMenu) {
    const struct {
        ShellMenu menu;
        std::vector<C> commands;
    } cases[] = {
        {ShellMenu::App, {C::About, C::CheckForUpdates, C::Settings, C::HideApp, C::HideOthers, C::ShowAll, C::Quit}},
        {ShellMenu::File,
         {C::NewTab, C::NewIncognitoWindow, C::OpenLocation, C::FocusSearch, C::CloseTab, C::CloseWindow, C::Print,
          C::SaveAsPDF}},
        {ShellMenu::Edit, {}},
        {ShellMenu::View,
         {C::ToggleSidebar, C::ShowBrowser, C::ShowCollections, C::ShowVPN, C::ShowMe, C::ZoomIn, C::ZoomOut,
          C::ActualSize, C::Reload, C::EnterFullScreen}},
        {ShellMenu::History,
         {C::Back, C::Forward, C::Home, C::ReopenClosedTab, C::ShowAllHistory, C::ClearBrowsingData}},
        {ShellMenu::Bookmarks, {C::AddBookmark, C::ShowBookmarks}},
        {ShellMenu::Connection, {C::ToggleConnection, C::SwitchToAutoFastest, C::ChooseNode, C::SpeedTest}},
        {ShellMenu::Window, {C::Downloads}},
        {ShellMenu::Help, {C::Faq, C::ContactSupport, C::UploadDiagnostics, C::TermsOfService, C::PrivacyPolicy}},
    };
    for (const auto& c : cases) EXPECT_EQ(appDefinedCommands(c.menu), c.commands) << shellCommandText(title(c.menu));
}

TEST(ShellCommandTable, RoutingProperties) {
    std::size_t browser = 0, switching = 0, system = 0;
    for (const C command : allShellCommands) {
        browser += isBrowserCommand(command);
        switching += switchesToBrowser(command);
        system += isSystemProvided(command);
        // Switching commands are browser commands; no command is two kinds at once.
        if (switchesToBrowser(command)) EXPECT_TRUE(isBrowserCommand(command)) << toWire(command);
        EXPECT_LE(isBrowserCommand(command) + isConnectionCommand(command) + isSupportCommand(command) +
                      isSystemProvided(command),
                  1)
            << toWire(command);
    }
    EXPECT_EQ(browser, 17u);
    EXPECT_EQ(switching, 6u);
    EXPECT_EQ(system, 7u);
    EXPECT_TRUE(isConnectionCommand(C::SwitchToAutoFastest));
    EXPECT_FALSE(isConnectionCommand(C::ChooseNode));
    EXPECT_TRUE(isSupportCommand(C::PrivacyPolicy));
    EXPECT_FALSE(isSupportCommand(C::Faq));
    EXPECT_EQ(destinationFrame(C::About), DesignFrame::M23);
    EXPECT_EQ(destinationFrame(C::SpeedTest), DesignFrame::M31);
    EXPECT_EQ(destinationFrame(C::ContactSupport), DesignFrame::M16);
    EXPECT_EQ(destinationFrame(C::ShowVPN), std::nullopt);
    EXPECT_EQ(sidebarDestination(C::ShowBookmarks), SidebarDestination::Collections);
    EXPECT_EQ(sidebarDestination(C::Downloads), std::nullopt);
}

TEST(ShellCommandTable, StandardEditingShortcuts) {
    QStringList labels;
    for (const ShellShortcut& key : standardEditingShortcuts()) labels << key.label();
    EXPECT_EQ(labels.join(u' '),
              QStringLiteral("Ctrl+Z Ctrl+Shift+Z Ctrl+X Ctrl+C Ctrl+V Ctrl+A Ctrl+Alt+F Ctrl+E Ctrl+J Ctrl+: Ctrl+;"));
}

TEST(GlobalHotkeyActions, OrderWordsAndDefaults) {
    QStringList words;
    for (const GlobalHotkeyAction action : allGlobalHotkeyActions) words << QString::fromLatin1(toWire(action));
    EXPECT_EQ(words.join(u','),
              QStringLiteral(
                  "toggleConnection,toggleMainWindow,switchToAutoFastest,openSearch,newIncognitoWindow,speedTest"));
    EXPECT_EQ(fromWire<GlobalHotkeyAction>("ToggleConnection"), std::nullopt);
    EXPECT_EQ(fromWire<GlobalHotkeyAction>("toggle_connection"), std::nullopt);
    EXPECT_EQ(fromWire<GlobalHotkeyAction>("speedTest"), GlobalHotkeyAction::SpeedTest);
    EXPECT_EQ(shellCommandText(title(GlobalHotkeyAction::ToggleMainWindow)), "显示 / 隐藏主窗口");

    EXPECT_EQ(shellCommandText(defaultShortcut(GlobalHotkeyAction::ToggleConnection)->label()), "Super+Ctrl+Alt+V");
    EXPECT_EQ(shellCommandText(defaultShortcut(GlobalHotkeyAction::ToggleMainWindow)->label()), "Super+Ctrl+Alt+B");
    for (const auto action : {GlobalHotkeyAction::SwitchToAutoFastest, GlobalHotkeyAction::OpenSearch,
                              GlobalHotkeyAction::NewIncognitoWindow, GlobalHotkeyAction::SpeedTest}) {
        EXPECT_EQ(defaultShortcut(action), std::nullopt) << toWire(action);
    }
}

}  // namespace
}  // namespace qiv
