#include "BrowserFeature/Session/BrowserMenuModel.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

#include <algorithm>

namespace qiv {

namespace {

using Kind = BrowserMenuSubitem::Action::Kind;

QString onWebPageHelp() {
    return BrowserStrings::menuWebPageOnly();
}

// A history or bookmark row: the cleaned title, the host when that is empty.
BrowserMenuSubitem pageRow(const char* prefix, const QUrl& url, std::string_view storedTitle) {
    const QString host = QString::fromStdString(BrowserAddressDisplay::host(url));
    const std::string cleaned = BrowserAddressDisplay::cleanTitle(storedTitle);
    return {QString::fromLatin1(prefix) + url.toString(QUrl::FullyEncoded),
            cleaned.empty() ? host : QString::fromStdString(cleaned),
            host,
            std::nullopt,
            true,
            BrowserMenuSubitem::Action::open(url)};
}

BrowserMenuSubitem fixedRow(const char* id, const QString& title, std::optional<QString> shortcut, bool enabled,
                            Kind kind) {
    return {QString::fromUtf8(id),
            title,
            std::nullopt,
            std::move(shortcut),
            enabled,
            BrowserMenuSubitem::Action::of(kind)};
}

}  // namespace

QString BrowserMenuModel::unavailableHelp() {
    return BrowserStrings::menuNotYetOffered();
}

std::vector<std::vector<BrowserMenuItem>> BrowserMenuModel::sections(const BrowserMenuContext& context) {
    using I = BrowserMenuItem;
    std::vector<I> first{I::NewTab};
    if (context.canOpenIncognito) first.push_back(I::NewIncognitoWindow);
    std::vector<I> last{I::Settings};
    if (context.scope == BrowserScope::Normal) last.push_back(I::ClearData);
    return {first, {I::History, I::Downloads, I::Bookmarks}, {I::Translate, I::Find, I::PrintShare}, last};
}

bool BrowserMenuModel::isEnabled(BrowserMenuItem item, const BrowserMenuContext& context) {
    switch (item) {
        case BrowserMenuItem::Find:
        case BrowserMenuItem::PrintShare: return context.hasWebPage;
        case BrowserMenuItem::Translate: return context.hasWebPage && context.canTranslate;
        case BrowserMenuItem::NewTab:
        case BrowserMenuItem::NewIncognitoWindow:
        case BrowserMenuItem::History:
        case BrowserMenuItem::Downloads:
        case BrowserMenuItem::Bookmarks:
        case BrowserMenuItem::Settings:
        case BrowserMenuItem::ClearData: return true;
    }
    return true;
}

std::optional<QString> BrowserMenuModel::help(BrowserMenuItem item, const BrowserMenuContext& context) {
    switch (item) {
        case BrowserMenuItem::Translate:
            // Switched off outranks "not a web page": it would not help to open one.
            if (!context.canTranslate) return unavailableHelp();
            if (!context.hasWebPage) return onWebPageHelp();
            return std::nullopt;
        case BrowserMenuItem::Find:
        case BrowserMenuItem::PrintShare:
            if (!context.hasWebPage) return onWebPageHelp();
            return std::nullopt;
        case BrowserMenuItem::NewTab:
        case BrowserMenuItem::NewIncognitoWindow:
        case BrowserMenuItem::History:
        case BrowserMenuItem::Downloads:
        case BrowserMenuItem::Bookmarks:
        case BrowserMenuItem::Settings:
        case BrowserMenuItem::ClearData: return std::nullopt;
    }
    return std::nullopt;
}

bool BrowserMenuModel::canZoomIn(const BrowserMenuContext& context) {
    return context.hasWebPage && context.zoom < 2.999;
}

bool BrowserMenuModel::canZoomOut(const BrowserMenuContext& context) {
    return context.hasWebPage && context.zoom > 0.501;
}

bool BrowserMenuModel::showsAccount(const BrowserMenuContext& context) {
    return context.scope == BrowserScope::Normal && context.account.has_value();
}

std::vector<BrowserMenuSubitem> BrowserMenuModel::historySubitems(const BrowserLibraryState& state,
                                                                  const BrowserMenuContext& context) {
    std::vector<BrowserMenuSubitem> rows;
    if (context.scope == BrowserScope::Normal) {
        const auto& history = state.history();
        const auto count = std::min(history.size(), recentHistoryLimit);
        for (std::size_t i = 0; i < count; ++i) rows.push_back(pageRow("h:", history[i].url, history[i].title));
    }
    rows.push_back(fixedRow("history:all", BrowserStrings::menuShowAllHistory(), QStringLiteral("Ctrl+Y"), true,
                            Kind::ShowAllHistory));
    return rows;
}

std::vector<BrowserMenuSubitem> BrowserMenuModel::bookmarkSubitems(const BrowserLibraryState& state,
                                                                   const BrowserMenuContext& context) {
    std::vector<BrowserMenuSubitem> rows{fixedRow("bookmark:add", BrowserStrings::menuAddBookmark(),
                                                  QStringLiteral("Ctrl+D"), context.canBookmark, Kind::AddBookmark)};
    const auto& bookmarks = state.bookmarks();
    const auto count = std::min(bookmarks.size(), bookmarkLimit);
    for (std::size_t i = 0; i < count; ++i) rows.push_back(pageRow("b:", bookmarks[i].url, bookmarks[i].title));
    rows.push_back(fixedRow("bookmark:all", BrowserStrings::menuShowAllBookmarks(), QStringLiteral("Ctrl+Alt+B"), true,
                            Kind::ShowAllBookmarks));
    return rows;
}

std::vector<BrowserMenuSubitem> BrowserMenuModel::printShareSubitems(const BrowserMenuContext& context) {
    return {
        fixedRow("print", BrowserStrings::menuPrint(), QStringLiteral("Ctrl+P"), context.hasWebPage, Kind::Print),
        fixedRow("pdf", BrowserStrings::menuSaveAsPDF(), QStringLiteral("Ctrl+Shift+S"),
                 context.hasWebPage && context.canSavePDF, Kind::SavePDF),
        fixedRow("share", BrowserStrings::menuShare(), std::nullopt, context.canBookmark, Kind::Share),
        fixedRow("copy", BrowserStrings::menuCopyLink(), std::nullopt, context.canBookmark, Kind::CopyLink),
    };
}

}  // namespace qiv
