#include "BrowserFeature/Session/BrowserMenuContext.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

class NoConsents final : public DataSharingConsentStore {
public:
    QCoro::Task<std::set<DataSharingConsent>> read() override { co_return std::set<DataSharingConsent>{}; }
    QCoro::Task<void> write(std::set<DataSharingConsent>) override { co_return; }
    QCoro::Task<std::set<DataSharingConsent>> read(std::string) override { co_return std::set<DataSharingConsent>{}; }
    QCoro::Task<bool> write(std::set<DataSharingConsent>, std::string, CancelToken) override { co_return false; }
};

class SilentAssist final : public BrowserAssistRepository {
public:
    QCoro::Task<std::string> assist(BrowserAssistRequest, CancelToken) override { co_return std::string(); }
    QCoro::Task<std::string> assist(BrowserAssistRequest, std::string, CancelToken) override {
        co_return std::string();
    }
};

class BrowserMenuContextTests : public test::BrowserSessionFixture {
public:
    static BrowserWindowActions everyHook() {
        BrowserWindowActions actions;
        actions.openIncognito = [](const std::optional<QUrl>&) {};
        actions.openSettings = [] {};
        actions.toggleFullScreen = [] {};
        actions.savePDF = [](const QString&, const QByteArray&) {};
        return actions;
    }

    SilentAssist assist;
    NoConsents consents;
    BrowserTranslationModel translation{assist, consents, [] { return AppConfig::defaults(); },
                                        [] { return std::optional<QString>(); },
                                        [](DataSharingConsent, bool, QString) -> QCoro::Task<void> { co_return; }};
    const BrowserMenuAccount account{QStringLiteral("Lin"), QStringLiteral("已连接")};
};

TEST_F(BrowserMenuContextTests, ReadsANormalSessionOnAWebPage) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->setVisible(true);
    session->setActions(everyHook());
    session->setMenuAccount(account);
    session->setTranslation(&translation);

    auto context = BrowserMenuContext::of(*session);
    EXPECT_EQ(context.scope, BrowserScope::Normal);
    EXPECT_TRUE(context.hasWebPage);
    // Nothing committed yet, so nothing to bookmark or share.
    EXPECT_FALSE(context.canBookmark);
    EXPECT_EQ(context.zoom, 1.0);
    EXPECT_EQ(context.account, account);
    EXPECT_TRUE(context.canOpenIncognito);
    EXPECT_TRUE(context.canOpenSettings);
    EXPECT_TRUE(context.canToggleFullScreen);
    EXPECT_TRUE(context.canSavePDF);
    EXPECT_TRUE(context.canTranslate);
    EXPECT_EQ(BrowserMenuContext::of(*session), context);

    translation.updateAvailability(false);
    EXPECT_FALSE(BrowserMenuContext::of(*session).canTranslate);
    session->setTranslation(nullptr);
    EXPECT_FALSE(BrowserMenuContext::of(*session).canTranslate);
}

TEST_F(BrowserMenuContextTests, EachHookIsReadOnItsOwn) {
    using Hook = std::function<void(BrowserWindowActions&)>;
    using Flag = bool BrowserMenuContext::*;
    const std::vector<std::tuple<const char*, Hook, Flag>> cases{
        {"incognito", [](auto& a) { a.openIncognito = nullptr; }, &BrowserMenuContext::canOpenIncognito},
        {"settings", [](auto& a) { a.openSettings = nullptr; }, &BrowserMenuContext::canOpenSettings},
        {"full screen", [](auto& a) { a.toggleFullScreen = nullptr; }, &BrowserMenuContext::canToggleFullScreen},
        {"PDF", [](auto& a) { a.savePDF = nullptr; }, &BrowserMenuContext::canSavePDF},
    };
    const auto session = make();
    for (const auto& [name, remove, flag] : cases) {
        SCOPED_TRACE(name);
        auto actions = everyHook();
        remove(actions);
        session->setActions(actions);
        const auto context = BrowserMenuContext::of(*session);
        for (const auto& [otherName, otherRemove, other] : cases) {
            EXPECT_EQ(context.*other, other != flag) << otherName;
        }
    }
}

TEST_F(BrowserMenuContextTests, AnInternalPageIsNoWebPage) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->setVisible(true);
    session->openInternalPage(BrowserInternalPage::Downloads);
    const auto context = BrowserMenuContext::of(*session);
    EXPECT_FALSE(context.hasWebPage);
    EXPECT_FALSE(context.canBookmark);
}

TEST_F(BrowserMenuContextTests, IncognitoShowsNoAccount) {
    const auto session = make({.scope = BrowserScope::Incognito, .withRepository = false});
    session->setMenuAccount(account);
    session->setActions(everyHook());
    const auto context = BrowserMenuContext::of(*session);
    EXPECT_EQ(context.scope, BrowserScope::Incognito);
    EXPECT_EQ(context.account, std::nullopt);
    EXPECT_TRUE(context.canOpenIncognito);
    // A fresh incognito window shows its new-tab page.
    EXPECT_FALSE(context.hasWebPage);
}

}  // namespace
}  // namespace qiv
