#include "ShellFeature/Commands/ShellMenu.h"

namespace qiv {

QString title(ShellMenu menu) {
    switch (menu) {
        case ShellMenu::App: return QStringLiteral("Qiv浏览器");
        case ShellMenu::File: return QStringLiteral("文件");
        case ShellMenu::Edit: return QStringLiteral("编辑");
        case ShellMenu::View: return QStringLiteral("显示");
        case ShellMenu::History: return QStringLiteral("历史记录");
        case ShellMenu::Bookmarks: return QStringLiteral("书签");
        case ShellMenu::Connection: return QStringLiteral("连接");
        case ShellMenu::Window: return QStringLiteral("窗口");
        case ShellMenu::Help: return QStringLiteral("帮助");
    }
    return {};
}

}  // namespace qiv
