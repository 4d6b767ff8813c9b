#pragma once

#include "CoreKit/WireWord.h"
#include "ShellFeature/Commands/ShellMenu.h"
#include "ShellFeature/Commands/ShellShortcut.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace qiv {

// Every action a user can start from the menus, a keyboard shortcut, the tray
// panel or a global hotkey, in menu order. The raw value is the case's name in
// the design ("newTab"). Titles, menus and default shortcuts live in one table.
enum class ShellCommand {
    About,
    CheckForUpdates,
    Settings,
    HideApp,
    HideOthers,
    ShowAll,
    Quit,
    NewTab,
    NewIncognitoWindow,
    OpenLocation,
    FocusSearch,
    CloseTab,
    CloseWindow,
    Print,
    SaveAsPDF,
    StandardEditing,
    Find,
    FindNext,
    FindPrevious,
    ToggleSidebar,
    ShowBrowser,
    ShowCollections,
    ShowVPN,
    ShowMe,
    ZoomIn,
    ZoomOut,
    ActualSize,
    Reload,
    EnterFullScreen,
    Back,
    Forward,
    Home,
    ReopenClosedTab,
    ShowAllHistory,
    ClearBrowsingData,
    AddBookmark,
    ShowBookmarks,
    ToggleConnection,
    SwitchToAutoFastest,
    ChooseNode,
    SpeedTest,
    Minimize,
    ZoomWindow,
    Downloads,
    BringAllToFront,
    Faq,
    ContactSupport,
    UploadDiagnostics,
    TermsOfService,
    PrivacyPolicy,
};

inline constexpr std::size_t shellCommandCount = 50;
extern const std::array<ShellCommand, shellCommandCount> allShellCommands;

std::string_view toWire(ShellCommand command);
template <>
std::optional<ShellCommand> fromWire<ShellCommand>(std::string_view word);

QString title(ShellCommand command);
ShellMenu menu(ShellCommand command);
// The default keyboard shortcut, a fresh value on every call.
std::optional<ShellShortcut> shortcut(ShellCommand command);
// Every key of the command: the default first, then the further ones that
// act alike (Ctrl+= for zoom in, Ctrl+H for history); empty without a default.
std::vector<ShellShortcut> shortcuts(ShellCommand command);
// The command that shows a sidebar destination.
ShellCommand showCommand(SidebarDestination destination);
// The shortcut that shows the destination, as the sidebar's hints show it ("Ctrl+1").
QString shortcutHint(SidebarDestination destination);

// Left to the platform's own menu items: no item of ours, no action in the shell.
bool isSystemProvided(ShellCommand command);
// The seventeen commands the browser carries out.
bool isBrowserCommand(ShellCommand command);
// The browser commands that first bring the browser destination forward.
bool switchesToBrowser(ShellCommand command);
bool isConnectionCommand(ShellCommand command);
bool isSupportCommand(ShellCommand command);
// The page the command opens.
std::optional<DesignFrame> destinationFrame(ShellCommand command);
// The sidebar destination the command selects.
std::optional<SidebarDestination> sidebarDestination(ShellCommand command);

// The menu's commands that are not system-provided, in table order.
std::vector<ShellCommand> appDefinedCommands(ShellMenu menu);

// The shortcuts of the platform's editing items, which the menus do not
// declare: the global-hotkey conflict checks count them as taken.
std::vector<ShellShortcut> standardEditingShortcuts();

}  // namespace qiv
