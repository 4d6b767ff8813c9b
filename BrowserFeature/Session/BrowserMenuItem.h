#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// The top-level entries of the browser's main menu, in menu order.
enum class BrowserMenuItem {
    NewTab,              // "newTab"
    NewIncognitoWindow,  // "newIncognitoWindow"
    History,             // "history"
    Downloads,           // "downloads"
    Bookmarks,           // "bookmarks"
    Translate,           // "translate"
    Find,                // "find"
    PrintShare,          // "printShare"
    Settings,            // "settings"
    ClearData,           // "clearData"
};

inline constexpr std::array<BrowserMenuItem, 10> allBrowserMenuItems{
    BrowserMenuItem::NewTab,    BrowserMenuItem::NewIncognitoWindow, BrowserMenuItem::History,
    BrowserMenuItem::Downloads, BrowserMenuItem::Bookmarks,          BrowserMenuItem::Translate,
    BrowserMenuItem::Find,      BrowserMenuItem::PrintShare,         BrowserMenuItem::Settings,
    BrowserMenuItem::ClearData,
};

// The raw value: the case name ("newTab"); case-sensitive.
std::string_view toWire(BrowserMenuItem item);
template <>
std::optional<BrowserMenuItem> fromWire<BrowserMenuItem>(std::string_view word);

QString title(BrowserMenuItem item);
// The name of the symbol drawn beside the title; the menu panel maps it to an icon.
QString systemImage(BrowserMenuItem item);
// The shortcut as the shell shows it on Linux ("Ctrl+Shift+N"); display only.
std::optional<QString> shortcut(BrowserMenuItem item);
bool hasSubmenu(BrowserMenuItem item);

}  // namespace qiv
