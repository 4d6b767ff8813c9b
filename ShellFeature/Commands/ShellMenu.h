#pragma once

#include <QtCore/QString>

#include <array>

namespace qiv {

// The menus of the menu bar, in menu-bar order.
enum class ShellMenu {
    App,         // "Qiv浏览器"
    File,        // "文件"
    Edit,        // "编辑"
    View,        // "显示"
    History,     // "历史记录"
    Bookmarks,   // "书签"
    Connection,  // "连接"
    Window,      // "窗口"
    Help,        // "帮助"
};

inline constexpr std::array<ShellMenu, 9> allShellMenus{
    ShellMenu::App,       ShellMenu::File,       ShellMenu::Edit,   ShellMenu::View, ShellMenu::History,
    ShellMenu::Bookmarks, ShellMenu::Connection, ShellMenu::Window, ShellMenu::Help,
};

// The menu's title, which is also its raw value.
QString title(ShellMenu menu);

}  // namespace qiv
