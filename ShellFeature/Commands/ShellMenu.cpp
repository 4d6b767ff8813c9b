#include "ShellFeature/Commands/ShellMenu.h"

#include "ShellFeature/Texts/ShellStrings.h"

namespace qiv {

QString title(ShellMenu menu) {
    switch (menu) {
        case ShellMenu::App: return ShellStrings::menuApp();
        case ShellMenu::File: return ShellStrings::menuFile();
        case ShellMenu::Edit: return ShellStrings::menuEdit();
        case ShellMenu::View: return ShellStrings::menuView();
        case ShellMenu::History: return ShellStrings::menuHistory();
        case ShellMenu::Bookmarks: return ShellStrings::menuBookmarks();
        case ShellMenu::Connection: return ShellStrings::menuConnection();
        case ShellMenu::Window: return ShellStrings::menuWindow();
        case ShellMenu::Help: return ShellStrings::menuHelp();
    }
    return {};
}

}  // namespace qiv
