#include "BrowserFeature/Session/BrowserMenuItem.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

std::string_view toWire(BrowserMenuItem item) {
    switch (item) {
        case BrowserMenuItem::NewTab: return "newTab";
        case BrowserMenuItem::NewIncognitoWindow: return "newIncognitoWindow";
        case BrowserMenuItem::History: return "history";
        case BrowserMenuItem::Downloads: return "downloads";
        case BrowserMenuItem::Bookmarks: return "bookmarks";
        case BrowserMenuItem::Translate: return "translate";
        case BrowserMenuItem::Find: return "find";
        case BrowserMenuItem::PrintShare: return "printShare";
        case BrowserMenuItem::Settings: return "settings";
        case BrowserMenuItem::ClearData: return "clearData";
    }
    return "newTab";
}

template <>
std::optional<BrowserMenuItem> fromWire<BrowserMenuItem>(std::string_view word) {
    for (const auto item : allBrowserMenuItems) {
        if (toWire(item) == word) return item;
    }
    return std::nullopt;
}

QString title(BrowserMenuItem item) {
    switch (item) {
        case BrowserMenuItem::NewTab: return BrowserStrings::menuNewTab();
        case BrowserMenuItem::NewIncognitoWindow: return BrowserStrings::menuNewIncognitoWindow();
        case BrowserMenuItem::History: return BrowserStrings::menuHistory();
        case BrowserMenuItem::Downloads: return BrowserStrings::menuDownloads();
        case BrowserMenuItem::Bookmarks: return BrowserStrings::menuBookmarks();
        case BrowserMenuItem::Translate: return BrowserStrings::menuTranslate();
        case BrowserMenuItem::Find: return BrowserStrings::menuFind();
        case BrowserMenuItem::PrintShare: return BrowserStrings::menuPrintShare();
        case BrowserMenuItem::Settings: return BrowserStrings::menuSettings();
        case BrowserMenuItem::ClearData: return BrowserStrings::menuClearData();
    }
    return {};
}

QString systemImage(BrowserMenuItem item) {
    switch (item) {
        case BrowserMenuItem::NewTab: return QStringLiteral("plus.square.on.square");
        case BrowserMenuItem::NewIncognitoWindow: return QStringLiteral("eyeglasses");
        case BrowserMenuItem::History: return QStringLiteral("clock");
        case BrowserMenuItem::Downloads: return QStringLiteral("arrow.down.to.line");
        case BrowserMenuItem::Bookmarks: return QStringLiteral("star");
        case BrowserMenuItem::Translate: return QStringLiteral("character.bubble");
        case BrowserMenuItem::Find: return QStringLiteral("magnifyingglass");
        case BrowserMenuItem::PrintShare: return QStringLiteral("square.and.arrow.up");
        case BrowserMenuItem::Settings: return QStringLiteral("gearshape");
        case BrowserMenuItem::ClearData: return QStringLiteral("trash");
    }
    return {};
}

std::optional<QString> shortcut(BrowserMenuItem item) {
    switch (item) {
        case BrowserMenuItem::NewTab: return QStringLiteral("Ctrl+T");
        case BrowserMenuItem::NewIncognitoWindow: return QStringLiteral("Ctrl+Shift+N");
        case BrowserMenuItem::History: return QStringLiteral("Ctrl+Y");
        case BrowserMenuItem::Downloads: return QStringLiteral("Ctrl+J");
        case BrowserMenuItem::Find: return QStringLiteral("Ctrl+F");
        case BrowserMenuItem::ClearData: return QStringLiteral("Ctrl+Shift+Backspace");
        case BrowserMenuItem::Bookmarks:
        case BrowserMenuItem::Translate:
        case BrowserMenuItem::PrintShare:
        case BrowserMenuItem::Settings: return std::nullopt;
    }
    return std::nullopt;
}

bool hasSubmenu(BrowserMenuItem item) {
    return item == BrowserMenuItem::History || item == BrowserMenuItem::Bookmarks ||
           item == BrowserMenuItem::PrintShare;
}

}  // namespace qiv
