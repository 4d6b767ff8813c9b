#include "BrowserFeature/Library/BrowserLibrarySectionText.h"

namespace qiv {

std::string_view toWire(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return "bookmarks";
        case BrowserLibrarySection::History: return "history";
    }
    return "bookmarks";
}

template <>
std::optional<BrowserLibrarySection> fromWire<BrowserLibrarySection>(std::string_view word) {
    for (const auto section : allBrowserLibrarySections) {
        if (toWire(section) == word) return section;
    }
    return std::nullopt;
}

QString BrowserLibrarySectionText::noMatchTitle() {
    return QStringLiteral("没有找到相关内容");
}

QString BrowserLibrarySectionText::title(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return QStringLiteral("书签");
        case BrowserLibrarySection::History: return QStringLiteral("历史记录");
    }
    return {};
}

QString BrowserLibrarySectionText::searchPlaceholder(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return QStringLiteral("搜索书签");
        case BrowserLibrarySection::History: return QStringLiteral("搜索历史记录");
    }
    return {};
}

QString BrowserLibrarySectionText::emptyTitle(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return QStringLiteral("还没有书签");
        case BrowserLibrarySection::History: return QStringLiteral("还没有浏览记录");
    }
    return {};
}

QString BrowserLibrarySectionText::emptyDetail(BrowserLibrarySection section) {
    switch (section) {
        // The star's shortcut as the shell shows it on Linux.
        case BrowserLibrarySection::Bookmarks:
            return QStringLiteral("浏览网页时点地址栏右侧的星标（Ctrl+D），即可添加到书签");
        case BrowserLibrarySection::History: return QStringLiteral("普通窗口浏览过的网页会显示在这里，无痕窗口不记录");
    }
    return {};
}

}  // namespace qiv
