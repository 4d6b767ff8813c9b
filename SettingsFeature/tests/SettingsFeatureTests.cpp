#include "SettingsFeature/Composition/SettingsFeature.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qiv {
namespace {

void settingsFeatureTestSettle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct SettingsFeatureAccountCase {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> after;
    bool signedOut;
    std::set<std::string> storedAfter;
};

class SettingsFeatureAccountTable : public ::testing::TestWithParam<SettingsFeatureAccountCase> {};

// The old account's auto-connect goes on a sign-out or a switch, stays when
// the session merely went away; every change resets the models all the same.
TEST_P(SettingsFeatureAccountTable, ForgetsTheOldAutoConnectOnlyOnASignOutOrASwitch) {
    const auto& c = GetParam();
    test::SettingsFeatureFakeWorld world;
    world.store.setAutoConnectAccounts({"a", "b"});
    world.consents.store.perAccount["a"] = {DataSharingConsent::AI};
    world.consents.store.perAccount["b"] = {DataSharingConsent::Voice};
    auto feature = world.make();
    world.consents.account = c.before;
    feature->accountChanged(c.before, false);
    settingsFeatureTestSettle();

    // A request waiting for the dialog is answered false by the change.
    std::optional<bool> waiting;
    test::consentCenterStart(waiting, feature->consents().requestConsent(DataSharingConsent::Translation));
    settingsFeatureTestSettle();
    world.consents.account = c.after;
    feature->accountChanged(c.after, c.signedOut);

    EXPECT_EQ(world.store.autoConnectAccounts(), c.storedAfter);
    EXPECT_EQ(feature->settings().accountId(), c.after);
    EXPECT_TRUE(feature->consents().granted().empty()) << "emptied at once";
    settingsFeatureTestSettle();
    if (c.before) EXPECT_EQ(waiting, false);
    std::set<DataSharingConsent> expected;
    if (c.after) expected = world.consents.store.perAccount[*c.after];
    EXPECT_EQ(feature->consents().granted(), expected) << "the new account's consents load on a later turn";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFeatureAccountTable,
    ::testing::Values(SettingsFeatureAccountCase{"SignIn", std::nullopt, "a", false, {"a", "b"}},
                      SettingsFeatureAccountCase{"Switch", "a", "b", false, {"b"}},
                      SettingsFeatureAccountCase{"SignOut", "a", std::nullopt, true, {"b"}},
                      SettingsFeatureAccountCase{"SessionRevoked", "a", std::nullopt, false, {"a", "b"}},
                      SettingsFeatureAccountCase{"SameAccountAgain", "a", "a", true, {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFeatureTest, ARevokedConsentShowsTheClosedToast) {
    test::SettingsFeatureFakeWorld world;
    world.consents.store.perAccount["a"] = {DataSharingConsent::Vision};
    auto feature = world.make();
    feature->accountChanged("a", false);
    settingsFeatureTestSettle();
    ASSERT_TRUE(feature->consents().isGranted(DataSharingConsent::Vision));

    bool done = false;
    test::consentCenterStart(done, feature->consents().setEnabled(DataSharingConsent::Vision, false));
    settingsFeatureTestSettle();
    EXPECT_TRUE(done);
    EXPECT_EQ(feature->settings().toast(), SettingsStrings::dataSharingDisabled());
    EXPECT_EQ(SettingsStrings::dataSharingDisabled(), QStringLiteral("已关闭"));
}

TEST(SettingsFeatureTest, HooksDoNothingUntilSetAndTheModelAlwaysUsesTheLatest) {
    test::SettingsFeatureFakeWorld world;
    auto feature = world.make();
    EXPECT_FALSE(feature->openURL()(QUrl("https://example.com")));
    feature->settings().select(SettingsSection::Shortcuts);  // nothing to open yet, nothing breaks

    std::vector<std::pair<int, DesignFrame>> opened;
    feature->setOpenFrame([&](DesignFrame frame) { opened.emplace_back(1, frame); });
    feature->setOpenFrame([&](DesignFrame frame) { opened.emplace_back(2, frame); });
    feature->settings().select(SettingsSection::About);
    EXPECT_EQ(opened, (std::vector<std::pair<int, DesignFrame>>{{2, DesignFrame::M23}}));
    EXPECT_EQ(feature->app(), (SettingsAppInfo{"1.2.3", "45", "6.1.0"}));
}

// The about model: the application's texts, the address hook, and an
// account change closing its prompt.
TEST(SettingsFeatureTest, TheAboutModelTakesTheHooksAndResetsWithTheAccount) {
    test::SettingsFeatureFakeWorld world;
    auto feature = world.make();
    AboutModel& about = feature->about();
    EXPECT_EQ(about.versionLine(), QStringLiteral("Linux 版 v1.2.3（Build 45）"));
    EXPECT_EQ(about.osVersion(), QStringLiteral("6.1.0"));

    std::vector<QUrl> urls;
    feature->setOpenURL([&](const QUrl& url) {
        urls.push_back(url);
        return true;
    });
    world.config.held = AppConfig::resolved({{"link.domain", ConfigValue::fromString("qiv.example")}}, std::nullopt, 300);
    world.config.fetched = world.config.held;
    test::runTask(about.appear());
    about.openWebsite();
    EXPECT_EQ(urls, std::vector<QUrl>{QUrl(QStringLiteral("https://qiv.example"))});

    about.requestDiagnostics();
    ASSERT_TRUE(about.prompt().has_value());
    feature->accountChanged("b", false);
    EXPECT_EQ(about.prompt(), std::nullopt);
}

// The messages and invitation pages keep nothing of the previous account.
TEST(SettingsFeatureTest, AnAccountChangeResetsTheMessagesAndInvitationModels) {
    test::SettingsFeatureFakeWorld world;
    auto feature = world.make();
    feature->accountChanged("a", false);
    settingsFeatureTestSettle();
    feature->messages().filter(OperationsNoticeCategory::Security);
    feature->invite().startBind();
    feature->invite().updateBind(QStringLiteral("ABC123"));
    ASSERT_TRUE(feature->invite().bindDraft());

    feature->accountChanged("b", false);
    EXPECT_EQ(feature->messages().category(), std::nullopt);
    EXPECT_EQ(feature->messages().loadState(), MessagesModel::LoadState::idle());
    EXPECT_EQ(feature->invite().bindDraft(), std::nullopt);
    settingsFeatureTestSettle();
}

// The support centre and its chat keep nothing of the previous account; the
// support model takes the address hook.
TEST(SettingsFeatureTest, TheSupportModelsTakeTheHooksAndResetWithTheAccount) {
    test::SettingsFeatureFakeWorld world;
    auto feature = world.make();
    feature->accountChanged("a", false);
    settingsFeatureTestSettle();
    SupportCenterModel& support = feature->supportCenter();
    SupportChatModel& chat = feature->supportChat();
    world.config.held =
        AppConfig::resolved({{AppConfig::Key::supportEmail, ConfigValue::fromString("help@qiv.example")}}, std::nullopt, 0);
    world.operations->contentSteps.push_back({.value = OperationsContentPage{{OperationsContent{.id = "f1"}}, ""}});
    test::runTask(support.appear());
    ASSERT_EQ(support.faq().items().size(), 1u);
    support.faq().toggle("f1");
    support.faq().setQuery(QStringLiteral("连接"));
    chat.showSuggestion(OperationsContent{.id = "f1", .title = "问", .body = "答"});
    chat.setInput(QStringLiteral("草稿"));

    std::vector<QUrl> urls;
    feature->setOpenURL([&](const QUrl& url) {
        urls.push_back(url);
        return true;
    });
    support.openEmail();
    EXPECT_EQ(urls, std::vector<QUrl>{QUrl(QStringLiteral("mailto:help@qiv.example"))});

    feature->accountChanged("b", false);
    EXPECT_TRUE(support.faq().items().empty());
    EXPECT_EQ(support.faq().loadState(), LoadState::idle());
    EXPECT_EQ(support.faq().expanded(), std::nullopt);
    EXPECT_TRUE(support.faq().query().isEmpty());
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_TRUE(chat.input().isEmpty());

    settingsFeatureTestSettle();
}

// The remote switch reaches both models: off clears the chat and the page's
// chat column; the channels follow the pushed configuration.
TEST(SettingsFeatureTest, TheRemoteChatSwitchReachesBothSupportModels) {
    test::SettingsFeatureFakeWorld world;
    auto feature = world.make();
    SupportChatModel& chat = feature->supportChat();
    chat.showSuggestion(OperationsContent{.id = "f1", .title = "问", .body = "答"});
    feature->remoteConfigurationApplied(AppConfig::defaults());
    EXPECT_EQ(chat.messages().size(), 2u) << "on by default: nothing changes";
    EXPECT_TRUE(feature->supportCenter().chatEnabled());

    const AppConfig off = AppConfig::resolved(
        {{AppConfig::Key::featureSupportChatEnabled, ConfigValue::fromBool(false)},
         {AppConfig::Key::supportEmail, ConfigValue::fromString("help@qiv.example")}},
        std::nullopt, 0);
    feature->remoteConfigurationApplied(off);
    EXPECT_FALSE(chat.available());
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_FALSE(feature->supportCenter().chatEnabled());
    EXPECT_EQ(feature->supportCenter().supportEmail(), QStringLiteral("help@qiv.example"));

    feature->remoteConfigurationApplied(AppConfig::defaults());
    EXPECT_TRUE(chat.available());
    EXPECT_TRUE(feature->supportCenter().chatEnabled());
}

// Withdrawing the consent "ai" clears the chat, another consent does not.
TEST(SettingsFeatureTest, WithdrawingTheAIConsentClearsTheChat) {
    test::SettingsFeatureFakeWorld world;
    world.consents.store.perAccount["a"] = {DataSharingConsent::AI, DataSharingConsent::Vision};
    auto feature = world.make();
    feature->accountChanged("a", false);
    settingsFeatureTestSettle();
    SupportChatModel& chat = feature->supportChat();
    chat.showSuggestion(OperationsContent{.id = "f1", .title = "问", .body = "答"});
    test::runTask(feature->consents().setEnabled(DataSharingConsent::Vision, false));
    EXPECT_EQ(chat.messages().size(), 2u);
    test::runTask(feature->consents().setEnabled(DataSharingConsent::AI, false));
    EXPECT_TRUE(chat.messages().empty());
    settingsFeatureTestSettle();
}

// A diagnostics report filed from the about page opens the support page on
// the ticket list, which loads.
TEST(SettingsFeatureTest, AFiledDiagnosticsReportShowsTheTicketList) {
    test::SettingsFeatureFakeWorld world;
    auto feature = world.make();
    std::vector<DesignFrame> frames;
    feature->setOpenFrame([&](DesignFrame frame) { frames.push_back(frame); });
    feature->about().setDiagnosticsSnapshot([] { return DiagnosticsSnapshot{"idle", true, std::nullopt}; });
    feature->about().requestDiagnostics();
    world.operations->writeSteps.push_back({.value = OperationsTicketWriteResult{}});
    OperationsTicket filed;
    filed.id = "t1";
    filed.title = "应用诊断报告";
    world.operations->ticketSteps.push_back({.value = OperationsTicketPage{{filed}, ""}});
    test::runTask(feature->about().submitDiagnostics());
    EXPECT_EQ(frames, std::vector<DesignFrame>{DesignFrame::M16});
    ASSERT_TRUE(test::spinUntil(
        [&] { return feature->supportCenter().tickets().loadState() == LoadState::loaded(); }));
    EXPECT_EQ(feature->supportCenter().panel(), SupportCenterModel::Panel::tickets());
    ASSERT_EQ(feature->supportCenter().tickets().items().size(), 1u);
    EXPECT_EQ(feature->supportCenter().tickets().items()[0].id, "t1");
}

}  // namespace
}  // namespace qiv
