#pragma once

#include "CoreKit/WireWord.h"
#include "ShellFeature/Commands/ShellShortcut.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// The actions bound to system-wide key combinations. The order is part of the
// contract: the registration with the desktop numbers each by its position + 1.
enum class GlobalHotkeyAction {
    ToggleConnection,     // "toggleConnection"
    ToggleMainWindow,     // "toggleMainWindow"
    SwitchToAutoFastest,  // "switchToAutoFastest"
    OpenSearch,           // "openSearch"
    NewIncognitoWindow,   // "newIncognitoWindow"
    SpeedTest,            // "speedTest"
};

inline constexpr std::array<GlobalHotkeyAction, 6> allGlobalHotkeyActions{
    GlobalHotkeyAction::ToggleConnection,    GlobalHotkeyAction::ToggleMainWindow,
    GlobalHotkeyAction::SwitchToAutoFastest, GlobalHotkeyAction::OpenSearch,
    GlobalHotkeyAction::NewIncognitoWindow,  GlobalHotkeyAction::SpeedTest,
};

// The key under which stored settings name the action; exact and case-sensitive.
std::string_view toWire(GlobalHotkeyAction action);
template <>
std::optional<GlobalHotkeyAction> fromWire<GlobalHotkeyAction>(std::string_view word);

// The label in the hotkey settings.
QString title(GlobalHotkeyAction action);
// A fresh value on every call; none for the actions that start unbound.
std::optional<ShellShortcut> defaultShortcut(GlobalHotkeyAction action);

}  // namespace qiv
