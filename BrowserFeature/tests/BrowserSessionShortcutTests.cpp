#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using Fixture = test::BrowserSessionFixture;

class BrowserSessionShortcutTests : public Fixture {
public:
    std::vector<QUrl> urls(const BrowserSession& session) const {
        std::vector<QUrl> result;
        for (const auto& shortcut : session.sheets().shortcuts()) result.push_back(shortcut.url);
        return result;
    }
    void add(BrowserSession& session, const char* title, const char* address) {
        ASSERT_EQ(session.sheets().saveShortcut({std::nullopt, title, address}), std::nullopt) << address;
    }
    void undo(BrowserSession& session) {
        ASSERT_TRUE(session.state().notice);
        ASSERT_TRUE(session.state().notice->action);
        session.notices().perform(*session.state().notice->action);
    }
};

TEST_F(BrowserSessionShortcutTests, UndoingARemovalKeepsShortcutsAddedSince) {
    struct Case {
        const char* name;
        bool removesDefault;
    };
    for (const auto& c : {Case{"own shortcut", false}, Case{"default shortcut", true}}) {
        SCOPED_TRACE(c.name);
        library.restoreShortcuts(BrowserLibraryState{});
        const auto session = make();
        ASSERT_FALSE(session->state().configuration.defaultShortcuts.empty());
        add(*session, "甲", "https://one.example/");
        add(*session, "乙", "https://two.example/");
        const auto before = urls(*session);
        const auto removed =
            c.removesDefault ? session->state().configuration.defaultShortcuts.front().url : url("https://one.example/");

        session->sheets().removeShortcut(removed);
        EXPECT_EQ(session->state().notice->text, "已移除");
        const auto after = urls(*session);
        EXPECT_EQ(std::count(after.begin(), after.end(), removed), 0);
        add(*session, "丙", "https://three.example/");

        undo(*session);
        auto expected = before;
        expected.push_back(url("https://three.example/"));
        EXPECT_EQ(urls(*session), expected);
        EXPECT_FALSE(session->state().notice);

        // Once only.
        session->sheets().removeShortcut(url("https://two.example/"));
        session->sheets().removeShortcut(url("https://three.example/"));
        undo(*session);
        session->notices().perform(BrowserNoticeAction::undoShortcutRemoval());
        expected.erase(std::find(expected.begin(), expected.end(), url("https://two.example/")));
        EXPECT_EQ(urls(*session), expected);
    }
}

TEST_F(BrowserSessionShortcutTests, UndoIntoAFullListSaysSoInsteadOfOverfilling) {
    const auto session = make();
    for (int i = 0; i < 10; ++i) {
        const auto address = "https://s" + std::to_string(i) + ".example/";
        add(*session, "快捷", address.c_str());
    }
    EXPECT_FALSE(session->sheets().canAddShortcut());
    session->sheets().requestAddShortcut();
    EXPECT_EQ(session->state().notice->text, "最多添加 10 个快捷方式");
    EXPECT_FALSE(session->state().modal);

    session->sheets().removeShortcut(url("https://s0.example/"));
    const auto action = *session->state().notice->action;
    add(*session, "新", "https://new.example/");
    session->notices().perform(action);
    const auto& users = library.state().snapshot().userShortcuts;
    ASSERT_EQ(users.size(), 10u);
    EXPECT_EQ(users.back().url, url("https://new.example/"));
    EXPECT_EQ(session->state().notice->text, "最多添加 10 个快捷方式");
}

TEST_F(BrowserSessionShortcutTests, TheEditorNamesWhatWentWrong) {
    const auto session = make();
    add(*session, "甲", "https://one.example/");
    add(*session, "乙", "https://two.example/");
    session->sheets().editShortcut(url("https://one.example/"));
    ASSERT_TRUE(session->state().modal);
    auto draft = session->state().modal->draft;
    EXPECT_EQ(draft, (BrowserBookmarkDraft{url("https://one.example/"), "甲", "https://one.example/"}));

    draft.urlText = "two.example";
    EXPECT_EQ(session->sheets().saveShortcut(draft), "该网址已在快捷方式中");
    draft.urlText = "小猫 图片";
    EXPECT_EQ(session->sheets().saveShortcut(draft), "请输入有效的网址（http 或 https）");
    EXPECT_TRUE(session->state().modal);
    draft.urlText = "http://plain.example";
    EXPECT_EQ(session->sheets().saveShortcut(draft), std::nullopt);
    EXPECT_FALSE(session->state().modal);
}

TEST_F(BrowserSessionShortcutTests, IncognitoTargets) {
    const auto session = make();
    EXPECT_EQ(session->incognitoTarget("example.com"), url("https://example.com"));
    EXPECT_EQ(session->incognitoTarget("  "), std::nullopt);
    const auto search = session->incognitoTarget("小猫");
    ASSERT_TRUE(search);
    EXPECT_EQ(session->searchTemplate().query(search), "小猫");
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

class BrowserSessionConfigurationTests : public test::BrowserSessionFixture {};

TEST_F(BrowserSessionConfigurationTests, LaterConfigurationsKeepTheLimits) {
    const auto session = make({.maxTabs = 30, .maxLiveWebViews = 4});
    BrowserConfiguration next(AppConfig::defaults(), 5, 1);
    next.searchAIEnabled = false;
    next.homeURL = url("https://home.example/");
    session->updateConfiguration(next);
    EXPECT_EQ(session->state().configuration.maxTabs, 30);
    EXPECT_EQ(session->state().configuration.maxLiveWebViews, 4);
    EXPECT_FALSE(session->state().configuration.searchAIEnabled);
    EXPECT_EQ(session->state().configuration.homeURL, url("https://home.example/"));
}

TEST_F(BrowserSessionConfigurationTests, DefaultShortcutsKeepOnlyUsableEntries) {
    const auto session = make();
    const std::string longTitle(101, 'x');
    std::vector<BrowserShortcut> given{
        {"  甲  ", url("https://one.example/")},   {longTitle, url("https://long.example/")},
        {"乙", url("http://plain.example/")},      {"丙", url("https://user@named.example/")},
        {"丁", url("https://one.example/")},       {"   ", url("https://blank.example/")},
    };
    for (int i = 0; i < 12; ++i)
        given.push_back({"站" + std::to_string(i), url(("https://s" + std::to_string(i) + ".example/").c_str())});
    session->updateDefaultShortcuts(given);
    const auto& kept = session->state().configuration.defaultShortcuts;
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front(), (BrowserShortcut{"甲", url("https://one.example/")}));
    EXPECT_EQ(kept.back().url, url("https://s8.example/"));

    int changes = 0;
    QObject::connect(session.get(), &BrowserSession::changed, [&] { ++changes; });
    session->updateDefaultShortcuts(given);
    EXPECT_EQ(changes, 0);
}

TEST_F(BrowserSessionConfigurationTests, SheetsReplaceEachOtherAndDismissCloses) {
    const auto session = make();
    session->sheets().requestAddShortcut();
    EXPECT_EQ(session->state().modal, BrowserModal::shortcut({}));
    session->sheets().presentSettings();
    EXPECT_EQ(session->state().modal, BrowserModal::settings());
    session->sheets().dismissModal();
    EXPECT_FALSE(session->state().modal);
}

}  // namespace
}  // namespace qiv
