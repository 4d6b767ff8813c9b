#include "ShellFeature/Commands/ShellCommand.h"

#include "CoreKit/WordTable.h"
#include "ShellFeature/Texts/ShellStrings.h"

#include <cstdint>

namespace qiv {

namespace {

using C = ShellCommand;
using M = ShellMenu;
using Text = ShellStrings;

// Modifier bits of the table, one per ShellModifier.
constexpr std::uint8_t ctl = 1 << 0;  // control
constexpr std::uint8_t opt = 1 << 1;  // option
constexpr std::uint8_t sft = 1 << 2;  // shift
constexpr std::uint8_t cmd = 1 << 3;  // command

struct Row {
    C command;
    std::string_view raw;
    QString (*title)();
    M menu;
    std::uint8_t modifiers;
    const char* key;  // nullptr: no default shortcut
};

// One row per command, in declaration order. The keys are Linux desktops':
// nothing with the Super key (the desktop's own), nothing a text field or
// the desktop already answers (paste as plain text, lock screen), F9 and F11
// for the sidebar and full screen, Ctrl+J for downloads; hiding has no key,
// Ctrl+H being history to a Linux user.
constexpr std::array<Row, shellCommandCount> rows{{
    {C::About, "about", &Text::commandAbout, M::App, 0, nullptr},
    {C::CheckForUpdates, "checkForUpdates", &Text::commandCheckForUpdates, M::App, 0, nullptr},
    {C::Settings, "settings", &Text::commandSettings, M::App, cmd, ","},
    {C::HideApp, "hideApp", &Text::commandHideApp, M::App, 0, nullptr},
    {C::HideOthers, "hideOthers", &Text::commandHideOthers, M::App, opt | cmd, "h"},
    {C::ShowAll, "showAll", &Text::commandShowAll, M::App, 0, nullptr},
    {C::Quit, "quit", &Text::commandQuit, M::App, cmd, "q"},
    {C::NewTab, "newTab", &Text::commandNewTab, M::File, cmd, "t"},
    {C::NewIncognitoWindow, "newIncognitoWindow", &Text::commandNewIncognitoWindow, M::File, sft | cmd, "n"},
    {C::OpenLocation, "openLocation", &Text::commandOpenLocation, M::File, cmd, "l"},
    {C::FocusSearch, "focusSearch", &Text::commandFocusSearch, M::File, cmd, "k"},
    {C::CloseTab, "closeTab", &Text::commandCloseTab, M::File, cmd, "w"},
    {C::CloseWindow, "closeWindow", &Text::commandCloseWindow, M::File, sft | cmd, "w"},
    {C::Print, "print", &Text::commandPrint, M::File, cmd, "p"},
    {C::SaveAsPDF, "saveAsPDF", &Text::commandSaveAsPDF, M::File, sft | cmd, "s"},
    {C::StandardEditing, "standardEditing", &Text::commandStandardEditing, M::Edit, 0, nullptr},
    {C::Find, "find", &Text::commandFind, M::Edit, cmd, "f"},
    {C::FindNext, "findNext", &Text::commandFindNext, M::Edit, cmd, "g"},
    {C::FindPrevious, "findPrevious", &Text::commandFindPrevious, M::Edit, sft | cmd, "g"},
    {C::ToggleSidebar, "toggleSidebar", &Text::commandToggleSidebar, M::View, 0, "f9"},
    {C::ShowBrowser, "showBrowser", &Text::commandShowBrowser, M::View, cmd, "1"},
    {C::ShowCollections, "showCollections", &Text::commandShowCollections, M::View, cmd, "2"},
    {C::ShowVPN, "showVPN", &Text::commandShowVPN, M::View, cmd, "3"},
    {C::ShowMe, "showMe", &Text::commandShowMe, M::View, cmd, "4"},
    {C::ZoomIn, "zoomIn", &Text::commandZoomIn, M::View, cmd, "+"},
    {C::ZoomOut, "zoomOut", &Text::commandZoomOut, M::View, cmd, "-"},
    {C::ActualSize, "actualSize", &Text::commandActualSize, M::View, cmd, "0"},
    {C::Reload, "reload", &Text::commandReload, M::View, cmd, "r"},
    {C::EnterFullScreen, "enterFullScreen", &Text::commandEnterFullScreen, M::View, 0, "f11"},
    {C::Back, "back", &Text::commandBack, M::History, cmd, "["},
    {C::Forward, "forward", &Text::commandForward, M::History, cmd, "]"},
    {C::Home, "home", &Text::commandHome, M::History, sft | cmd, "h"},
    {C::ReopenClosedTab, "reopenClosedTab", &Text::commandReopenClosedTab, M::History, sft | cmd, "t"},
    {C::ShowAllHistory, "showAllHistory", &Text::commandShowAllHistory, M::History, cmd, "y"},
    {C::ClearBrowsingData, "clearBrowsingData", &Text::commandClearBrowsingData, M::History, sft | cmd, "delete"},
    {C::AddBookmark, "addBookmark", &Text::commandAddBookmark, M::Bookmarks, cmd, "d"},
    {C::ShowBookmarks, "showBookmarks", &Text::commandShowBookmarks, M::Bookmarks, opt | cmd, "b"},
    {C::ToggleConnection, "toggleConnection", &Text::commandToggleConnection, M::Connection, opt | cmd, "v"},
    {C::SwitchToAutoFastest, "switchToAutoFastest", &Text::commandSwitchToAutoFastest, M::Connection, 0, nullptr},
    {C::ChooseNode, "chooseNode", &Text::commandChooseNode, M::Connection, 0, nullptr},
    {C::SpeedTest, "speedTest", &Text::commandSpeedTest, M::Connection, 0, nullptr},
    {C::Minimize, "minimize", &Text::commandMinimize, M::Window, cmd, "m"},
    {C::ZoomWindow, "zoomWindow", &Text::commandZoomWindow, M::Window, 0, nullptr},
    {C::Downloads, "downloads", &Text::commandDownloads, M::Window, cmd, "j"},
    {C::BringAllToFront, "bringAllToFront", &Text::commandBringAllToFront, M::Window, 0, nullptr},
    {C::Faq, "faq", &Text::commandFaq, M::Help, 0, nullptr},
    {C::ContactSupport, "contactSupport", &Text::commandContactSupport, M::Help, 0, nullptr},
    {C::UploadDiagnostics, "uploadDiagnostics", &Text::commandUploadDiagnostics, M::Help, 0, nullptr},
    {C::TermsOfService, "termsOfService", &Text::commandTermsOfService, M::Help, 0, nullptr},
    {C::PrivacyPolicy, "privacyPolicy", &Text::commandPrivacyPolicy, M::Help, 0, nullptr},
}};

// Further keys of a command, after its default: what other layouts and
// habits send for it. Ctrl++ arrives as Ctrl+Shift++ where + is a shifted key;
// F5 reloads in every browser on Linux.
struct ShellCommandExtraKey {
    C command;
    std::uint8_t modifiers;
    const char* key;
};
constexpr ShellCommandExtraKey shellCommandExtraKeys[] = {
    {C::ZoomIn, cmd, "="},
    {C::ZoomIn, sft | cmd, "+"},
    {C::ShowAllHistory, cmd, "h"},
    {C::Reload, 0, "f5"},
};

constexpr bool rowsInCaseOrder() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].command) != i) return false;
    }
    return true;
}
static_assert(rowsInCaseOrder());
static_assert(static_cast<std::size_t>(C::PrivacyPolicy) + 1 == shellCommandCount);

constexpr WordTable<C, shellCommandCount> commandWords = [] {
    WordTable<C, shellCommandCount> table{};
    for (std::size_t i = 0; i < rows.size(); ++i) table.entries[i] = {rows[i].command, rows[i].raw};
    return table;
}();
static_assert(commandWords.isOneToOne());

const Row& row(C command) {
    return rows[static_cast<std::size_t>(command)];
}

std::set<ShellModifier> modifiersOf(std::uint8_t bits) {
    std::set<ShellModifier> modifiers;
    if (bits & ctl) modifiers.insert(ShellModifier::Control);
    if (bits & opt) modifiers.insert(ShellModifier::Option);
    if (bits & sft) modifiers.insert(ShellModifier::Shift);
    if (bits & cmd) modifiers.insert(ShellModifier::Command);
    return modifiers;
}

}  // namespace

const std::array<ShellCommand, shellCommandCount> allShellCommands = [] {
    std::array<ShellCommand, shellCommandCount> all{};
    for (std::size_t i = 0; i < rows.size(); ++i) all[i] = rows[i].command;
    return all;
}();

std::string_view toWire(ShellCommand command) {
    return row(command).raw;
}

template <>
std::optional<ShellCommand> fromWire<ShellCommand>(std::string_view word) {
    return commandWords.value(word);
}

QString title(ShellCommand command) {
    return row(command).title();
}

ShellMenu menu(ShellCommand command) {
    return row(command).menu;
}

ShellCommand showCommand(SidebarDestination destination) {
    switch (destination) {
        case SidebarDestination::Browser: return ShellCommand::ShowBrowser;
        case SidebarDestination::Collections: return ShellCommand::ShowCollections;
        case SidebarDestination::VPN: return ShellCommand::ShowVPN;
        case SidebarDestination::Me: return ShellCommand::ShowMe;
    }
    return ShellCommand::ShowBrowser;
}

QString shortcutHint(SidebarDestination destination) {
    // The menu's own shortcut, so the hint can never show another key.
    const std::optional<ShellShortcut> key = shortcut(showCommand(destination));
    return key ? key->label() : QString();
}

std::optional<ShellShortcut> shortcut(ShellCommand command) {
    const Row& r = row(command);
    if (!r.key) return std::nullopt;
    return ShellShortcut(QString::fromUtf8(r.key), modifiersOf(r.modifiers));
}

std::vector<ShellShortcut> shortcuts(ShellCommand command) {
    std::vector<ShellShortcut> keys;
    if (auto first = shortcut(command)) keys.push_back(*first);
    for (const ShellCommandExtraKey& extra : shellCommandExtraKeys) {
        if (extra.command == command) keys.emplace_back(QString::fromUtf8(extra.key), modifiersOf(extra.modifiers));
    }
    return keys;
}

bool isSystemProvided(ShellCommand command) {
    switch (command) {
        case C::StandardEditing:
        case C::Find:
        case C::FindNext:
        case C::FindPrevious:
        case C::Minimize:
        case C::ZoomWindow:
        case C::BringAllToFront: return true;
        default: return false;
    }
}

bool isBrowserCommand(ShellCommand command) {
    switch (command) {
        case C::NewTab:
        case C::NewIncognitoWindow:
        case C::OpenLocation:
        case C::CloseTab:
        case C::Print:
        case C::SaveAsPDF:
        case C::ZoomIn:
        case C::ZoomOut:
        case C::ActualSize:
        case C::Reload:
        case C::Back:
        case C::Forward:
        case C::Home:
        case C::ReopenClosedTab:
        case C::ClearBrowsingData:
        case C::AddBookmark:
        case C::Downloads: return true;
        default: return false;
    }
}

bool switchesToBrowser(ShellCommand command) {
    switch (command) {
        case C::NewTab:
        case C::OpenLocation:
        case C::Home:
        case C::ReopenClosedTab:
        case C::ClearBrowsingData:
        case C::Downloads: return true;
        default: return false;
    }
}

bool isConnectionCommand(ShellCommand command) {
    return command == C::ToggleConnection || command == C::SwitchToAutoFastest;
}

bool isSupportCommand(ShellCommand command) {
    switch (command) {
        case C::CheckForUpdates:
        case C::UploadDiagnostics:
        case C::TermsOfService:
        case C::PrivacyPolicy: return true;
        default: return false;
    }
}

std::optional<DesignFrame> destinationFrame(ShellCommand command) {
    switch (command) {
        case C::About: return DesignFrame::M23;
        case C::Settings: return DesignFrame::M10;
        case C::ChooseNode: return DesignFrame::M03;
        case C::SpeedTest: return DesignFrame::M31;
        case C::Downloads: return DesignFrame::M18;
        case C::Faq:
        case C::ContactSupport: return DesignFrame::M16;
        default: return std::nullopt;
    }
}

std::optional<SidebarDestination> sidebarDestination(ShellCommand command) {
    switch (command) {
        case C::ShowBrowser: return SidebarDestination::Browser;
        case C::ShowCollections:
        case C::ShowAllHistory:
        case C::ShowBookmarks: return SidebarDestination::Collections;
        case C::ShowVPN: return SidebarDestination::VPN;
        case C::ShowMe: return SidebarDestination::Me;
        default: return std::nullopt;
    }
}

std::vector<ShellCommand> appDefinedCommands(ShellMenu menu) {
    std::vector<ShellCommand> commands;
    for (const Row& r : rows) {
        if (r.menu == menu && !isSystemProvided(r.command)) commands.push_back(r.command);
    }
    return commands;
}

std::vector<ShellShortcut> standardEditingShortcuts() {
    const std::set<ShellModifier> command{ShellModifier::Command};
    return {
        ShellShortcut(QStringLiteral("z"), command),
        ShellShortcut(QStringLiteral("z"), {ShellModifier::Shift, ShellModifier::Command}),
        ShellShortcut(QStringLiteral("x"), command),
        ShellShortcut(QStringLiteral("c"), command),
        ShellShortcut(QStringLiteral("v"), command),
        ShellShortcut(QStringLiteral("a"), command),
        ShellShortcut(QStringLiteral("f"), {ShellModifier::Option, ShellModifier::Command}),
        ShellShortcut(QStringLiteral("e"), command),
        ShellShortcut(QStringLiteral("j"), command),
        ShellShortcut(QStringLiteral(":"), command),
        ShellShortcut(QStringLiteral(";"), command),
    };
}

}  // namespace qiv
