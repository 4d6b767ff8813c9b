#include "BrowserFeature/Session/BrowserMenuModel.h"

#include <gtest/gtest.h>

#include <map>

namespace qiv {
namespace {

using I = BrowserMenuItem;
using BrowserMenuModelKind = BrowserMenuSubitem::Action::Kind;

QUrl browserMenuModelUrl(const QString& text) {
    return QUrl(text);
}

// A normal window on a web page with every hook and translation on.
BrowserMenuContext full() {
    BrowserMenuContext context;
    context.scope = BrowserScope::Normal;
    context.hasWebPage = true;
    context.canBookmark = true;
    context.zoom = 1.0;
    context.account = BrowserMenuAccount{QStringLiteral("Lin"), std::nullopt};
    context.canOpenIncognito = true;
    context.canOpenSettings = true;
    context.canToggleFullScreen = true;
    context.canSavePDF = true;
    context.canTranslate = true;
    return context;
}

std::vector<std::vector<std::string>> names(const std::vector<std::vector<BrowserMenuItem>>& sections) {
    std::vector<std::vector<std::string>> result;
    for (const auto& section : sections) {
        std::vector<std::string> row;
        for (const auto item : section) row.emplace_back(toWire(item));
        result.push_back(row);
    }
    return result;
}

TEST(BrowserMenuItem, FixedTexts) {
    const struct {
        I item;
        const char* raw;
        const char* title;
        const char* image;
        // Shown as the shell shows the Linux keys.
        std::optional<QString> shortcut;
        bool hasSubmenu;
    } cases[] = {
        {I::NewTab, "newTab", "新建标签页", "plus.square.on.square", QStringLiteral("Ctrl+T"), false},
        {I::NewIncognitoWindow, "newIncognitoWindow", "新建无痕窗口", "eyeglasses", QStringLiteral("Ctrl+Shift+N"),
         false},
        {I::History, "history", "历史记录", "clock", QStringLiteral("Ctrl+Y"), true},
        {I::Downloads, "downloads", "下载内容", "arrow.down.to.line", QStringLiteral("Ctrl+J"), false},
        {I::Bookmarks, "bookmarks", "书签", "star", std::nullopt, true},
        {I::Translate, "translate", "翻译此页", "character.bubble", std::nullopt, false},
        {I::Find, "find", "在页面中查找", "magnifyingglass", QStringLiteral("Ctrl+F"), false},
        {I::PrintShare, "printShare", "打印、保存和分享", "square.and.arrow.up", std::nullopt, true},
        {I::Settings, "settings", "浏览器设置", "gearshape", std::nullopt, false},
        {I::ClearData, "clearData", "清除浏览数据", "trash", QStringLiteral("Ctrl+Shift+Backspace"), false},
    };
    std::vector<I> order;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        order.push_back(c.item);
        EXPECT_EQ(toWire(c.item), c.raw);
        EXPECT_EQ(fromWire<I>(c.raw), c.item);
        EXPECT_EQ(title(c.item).toStdString(), c.title);
        EXPECT_EQ(systemImage(c.item).toStdString(), c.image);
        EXPECT_EQ(shortcut(c.item), c.shortcut);
        EXPECT_EQ(hasSubmenu(c.item), c.hasSubmenu);
    }
    EXPECT_EQ(std::vector<I>(allBrowserMenuItems.begin(), allBrowserMenuItems.end()), order);
    EXPECT_EQ(fromWire<I>("NewTab"), std::nullopt);
}

TEST(BrowserMenuModel, SectionsEnablingAndHelpOverContexts) {
    const QString onWebPage = QStringLiteral("在网页上可用");
    const QString unavailable = QStringLiteral("该功能将在后续版本提供");
    using Sections = std::vector<std::vector<std::string>>;
    const Sections everything{{"newTab", "newIncognitoWindow"},
                              {"history", "downloads", "bookmarks"},
                              {"translate", "find", "printShare"},
                              {"settings", "clearData"}};
    struct Case {
        const char* name;
        BrowserMenuContext context;
        Sections sections;
        // Every other entry is enabled and has no help.
        std::map<I, QString> disabledWithHelp;
    };
    auto homePage = full();
    homePage.hasWebPage = false;
    homePage.canBookmark = false;
    auto translationOff = full();
    translationOff.canTranslate = false;
    auto homeTranslationOff = homePage;
    homeTranslationOff.canTranslate = false;
    auto incognito = full();
    incognito.scope = BrowserScope::Incognito;
    incognito.account = std::nullopt;
    auto incognitoWithoutHook = incognito;
    incognitoWithoutHook.canOpenIncognito = false;
    auto withoutIncognitoHook = full();
    withoutIncognitoHook.canOpenIncognito = false;
    auto withoutOtherHooks = full();
    withoutOtherHooks.canOpenSettings = false;
    withoutOtherHooks.canToggleFullScreen = false;
    withoutOtherHooks.canSavePDF = false;
    withoutOtherHooks.account = std::nullopt;

    const std::vector<Case> cases{
        {"web page, everything on", full(), everything, {}},
        {"home page",
         homePage,
         everything,
         {{I::Translate, onWebPage}, {I::Find, onWebPage}, {I::PrintShare, onWebPage}}},
        {"translation off on a web page", translationOff, everything, {{I::Translate, unavailable}}},
        {"translation off on the home page",
         homeTranslationOff,
         everything,
         {{I::Translate, unavailable}, {I::Find, onWebPage}, {I::PrintShare, onWebPage}}},
        {"incognito",
         incognito,
         {{"newTab", "newIncognitoWindow"},
          {"history", "downloads", "bookmarks"},
          {"translate", "find", "printShare"},
          {"settings"}},
         {}},
        {"incognito without the incognito hook",
         incognitoWithoutHook,
         {{"newTab"}, {"history", "downloads", "bookmarks"}, {"translate", "find", "printShare"}, {"settings"}},
         {}},
        {"normal without the incognito hook",
         withoutIncognitoHook,
         {{"newTab"},
          {"history", "downloads", "bookmarks"},
          {"translate", "find", "printShare"},
          {"settings", "clearData"}},
         {}},
        // These hooks decide nothing in the top level.
        {"without settings, full screen, PDF or account", withoutOtherHooks, everything, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(BrowserMenuModel::sections(c.context)), c.sections);
        for (const auto item : allBrowserMenuItems) {
            SCOPED_TRACE(std::string(toWire(item)));
            const auto disabled = c.disabledWithHelp.find(item);
            EXPECT_EQ(BrowserMenuModel::isEnabled(item, c.context), disabled == c.disabledWithHelp.end());
            EXPECT_EQ(BrowserMenuModel::help(item, c.context),
                      disabled == c.disabledWithHelp.end() ? std::nullopt : std::optional(disabled->second));
        }
    }
    EXPECT_EQ(BrowserMenuModel::unavailableHelp(), unavailable);
}

TEST(BrowserMenuModel, ZoomSteps) {
    const struct {
        double zoom;
        bool hasWebPage;
        bool in;
        bool out;
    } cases[] = {
        {1.0, true, true, true},   {3.0, true, false, true},   {2.999, true, false, true},
        {2.998, true, true, true}, {0.5, true, true, false},   {0.501, true, true, false},
        {0.502, true, true, true}, {1.0, false, false, false}, {3.0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        auto context = full();
        context.zoom = c.zoom;
        context.hasWebPage = c.hasWebPage;
        EXPECT_EQ(BrowserMenuModel::canZoomIn(context), c.in);
        EXPECT_EQ(BrowserMenuModel::canZoomOut(context), c.out);
    }
}

TEST(BrowserMenuModel, ShowsTheAccountOnlyInTheNormalScope) {
    auto context = full();
    EXPECT_TRUE(BrowserMenuModel::showsAccount(context));
    context.scope = BrowserScope::Incognito;
    EXPECT_FALSE(BrowserMenuModel::showsAccount(context));
    context = full();
    context.account = std::nullopt;
    EXPECT_FALSE(BrowserMenuModel::showsAccount(context));
}

// Newest first, so the state keeps this order: page0 is the newest.
BrowserLibraryState libraryWith(int historyCount, int bookmarkCount) {
    const Date start = dateFromUnixMilliseconds(1'700'000'000'000);
    std::vector<BrowserHistoryEntry> history;
    for (int i = 0; i < historyCount; ++i) {
        history.push_back({browserMenuModelUrl(QStringLiteral("https://h%1.example/page").arg(i)),
                           "Page " + std::to_string(i), start - std::chrono::minutes(i)});
    }
    std::vector<BrowserBookmark> bookmarks;
    for (int i = 0; i < bookmarkCount; ++i) {
        bookmarks.push_back({browserMenuModelUrl(QStringLiteral("https://b%1.example/").arg(i)),
                             "Mark " + std::to_string(i), start - std::chrono::minutes(i)});
    }
    return BrowserLibraryState(BrowserLibrarySnapshot(history, bookmarks, {}, {}, {}));
}

const BrowserMenuSubitem allHistoryRow{QStringLiteral("history:all"),
                                       QStringLiteral("显示全部历史记录"),
                                       std::nullopt,
                                       QStringLiteral("Ctrl+Y"),
                                       true,
                                       BrowserMenuSubitem::Action::of(BrowserMenuModelKind::ShowAllHistory)};
const BrowserMenuSubitem allBookmarksRow{QStringLiteral("bookmark:all"),
                                         QStringLiteral("显示全部书签"),
                                         std::nullopt,
                                         QStringLiteral("Ctrl+Alt+B"),
                                         true,
                                         BrowserMenuSubitem::Action::of(BrowserMenuModelKind::ShowAllBookmarks)};

BrowserMenuSubitem addBookmarkRow(bool enabled) {
    return {QStringLiteral("bookmark:add"),
            QStringLiteral("为此页添加书签…"),
            std::nullopt,
            QStringLiteral("Ctrl+D"),
            enabled,
            BrowserMenuSubitem::Action::of(BrowserMenuModelKind::AddBookmark)};
}

TEST(BrowserMenuModel, HistoryRowsShowTheTenNewestInTheNormalScopeOnly) {
    const auto state = libraryWith(12, 0);
    const auto rows = BrowserMenuModel::historySubitems(state, full());
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0],
              (BrowserMenuSubitem{QStringLiteral("h:https://h0.example/page"), QStringLiteral("Page 0"),
                                  QStringLiteral("h0.example"), std::nullopt, true,
                                  BrowserMenuSubitem::Action::open(browserMenuModelUrl("https://h0.example/page"))}));
    EXPECT_EQ(rows[9].id, QStringLiteral("h:https://h9.example/page"));
    EXPECT_EQ(rows[10], allHistoryRow);

    auto incognito = full();
    incognito.scope = BrowserScope::Incognito;
    EXPECT_EQ(BrowserMenuModel::historySubitems(state, incognito), std::vector{allHistoryRow});
    EXPECT_EQ(BrowserMenuModel::historySubitems(libraryWith(0, 0), full()), std::vector{allHistoryRow});
}

TEST(BrowserMenuModel, BookmarkRowsShowFifteenInBothScopes) {
    const auto state = libraryWith(0, 20);
    for (const auto scope : {BrowserScope::Normal, BrowserScope::Incognito}) {
        auto context = full();
        context.scope = scope;
        const auto rows = BrowserMenuModel::bookmarkSubitems(state, context);
        ASSERT_EQ(rows.size(), 17u);
        EXPECT_EQ(rows.front(), addBookmarkRow(true));
        EXPECT_EQ(rows[1],
                  (BrowserMenuSubitem{QStringLiteral("b:https://b0.example/"), QStringLiteral("Mark 0"),
                                      QStringLiteral("b0.example"), std::nullopt, true,
                                      BrowserMenuSubitem::Action::open(browserMenuModelUrl("https://b0.example/"))}));
        EXPECT_EQ(rows[15].id, QStringLiteral("b:https://b14.example/"));
        EXPECT_EQ(rows.back(), allBookmarksRow);
    }
    auto internalPage = full();
    internalPage.canBookmark = false;
    EXPECT_EQ(BrowserMenuModel::bookmarkSubitems(libraryWith(0, 0), internalPage),
              (std::vector{addBookmarkRow(false), allBookmarksRow}));
}

TEST(BrowserMenuModel, PageRowsWithoutATitleShowTheHost) {
    const Date now = dateFromUnixMilliseconds(1'700'000'000'000);
    for (const std::string title : {"", " \t\u200F\u202E\n "}) {
        const BrowserLibraryState state(
            BrowserLibrarySnapshot({{browserMenuModelUrl("https://www.Host.example:8443/a"), title, now}},
                                   {{browserMenuModelUrl("https://www.Host.example:8443/a"), title, now}}, {}, {}, {}));
        const auto history = BrowserMenuModel::historySubitems(state, full());
        ASSERT_EQ(history.size(), 2u);
        EXPECT_EQ(history[0].title, QStringLiteral("host.example:8443"));
        EXPECT_EQ(history[0].detail, QStringLiteral("host.example:8443"));
        const auto bookmarks = BrowserMenuModel::bookmarkSubitems(state, full());
        ASSERT_EQ(bookmarks.size(), 3u);
        EXPECT_EQ(bookmarks[1].title, QStringLiteral("host.example:8443"));
        EXPECT_EQ(bookmarks[1].detail, QStringLiteral("host.example:8443"));
    }
}

TEST(BrowserMenuModel, PrintShareRowsOverContexts) {
    struct Case {
        const char* name;
        bool hasWebPage;
        bool canSavePDF;
        bool canBookmark;
        // print, pdf, share, copy
        std::vector<bool> enabled;
    };
    const std::vector<Case> cases{
        {"web page with everything", true, true, true, {true, true, true, true}},
        {"no PDF hook", true, false, true, {true, false, true, true}},
        {"not yet committed", true, true, false, {true, true, false, false}},
        {"home page", false, true, false, {false, false, false, false}},
        {"crashed page of a bookmarkable tab", false, true, true, {false, false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = full();
        context.hasWebPage = c.hasWebPage;
        context.canSavePDF = c.canSavePDF;
        context.canBookmark = c.canBookmark;
        const std::vector<BrowserMenuSubitem> expected{
            {QStringLiteral("print"), QStringLiteral("打印…"), std::nullopt, QStringLiteral("Ctrl+P"), c.enabled[0],
             BrowserMenuSubitem::Action::of(BrowserMenuModelKind::Print)},
            {QStringLiteral("pdf"), QStringLiteral("存储为 PDF…"), std::nullopt, QStringLiteral("Ctrl+Shift+S"),
             c.enabled[1], BrowserMenuSubitem::Action::of(BrowserMenuModelKind::SavePDF)},
            {QStringLiteral("share"), QStringLiteral("共享…"), std::nullopt, std::nullopt, c.enabled[2],
             BrowserMenuSubitem::Action::of(BrowserMenuModelKind::Share)},
            {QStringLiteral("copy"), QStringLiteral("拷贝链接"), std::nullopt, std::nullopt, c.enabled[3],
             BrowserMenuSubitem::Action::of(BrowserMenuModelKind::CopyLink)},
        };
        EXPECT_EQ(BrowserMenuModel::printShareSubitems(context), expected);
    }
}

}  // namespace
}  // namespace qiv
