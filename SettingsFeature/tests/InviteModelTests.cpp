#include "DomainKit/DomainError.h"
#include "SettingsFeature/Invite/InviteModel.h"
#include "SettingsFeature/tests/ScriptedOperations.h"

#include "TestSupport/RunTask.h"

#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {

using test::ScriptedStep;

QCoro::Task<void> inviteModelTestRun(QCoro::Task<void> operation, bool* done) {
    co_await std::move(operation);
    *done = true;
}

AppConfig inviteModelTestConfig(std::string domain, std::string downloadPage) {
    return AppConfig::resolved(
        {{AppConfig::Key::linkDomain, ConfigValue::fromString(std::move(domain))},
         {AppConfig::Key::linkDownloadPageURL, ConfigValue::fromString(std::move(downloadPage))}},
        std::nullopt, 0);
}

OperationsContent inviteModelTestCampaign(std::string id, std::optional<std::int64_t> days,
                                          std::optional<Date> starts = {}, std::optional<Date> ends = {}) {
    OperationsContent campaign;
    campaign.id = std::move(id);
    campaign.rewardDays = days;
    campaign.startsAt = starts;
    campaign.endsAt = ends;
    return campaign;
}

class InviteModelTest : public ::testing::Test {
protected:
    InviteModelTest() : model(world.services()) {
        model.setCopy([this](const QString& text) { copied.push_back(text); });
        model.setOnRewardClaimed([this] { ++rewards; });
    }

    test::ScriptedOperations& ops() { return *world.operations; }

    void appearWith(OperationsInvite invite) {
        ops().inviteSteps.push_back({.value = std::move(invite)});
        test::runTask(model.appear());
        ASSERT_EQ(model.loadState().kind(), InviteModel::LoadState::Kind::Loaded);
    }

    test::ScriptedSettingsWorld world;
    InviteModel model;
    std::vector<QString> copied;
    int rewards = 0;
};

TEST_F(InviteModelTest, TheQRCarriesTheLinkOnlyForAValidCodeAndDomain) {
    struct Case {
        const char* name;
        std::string code;
        std::string domain;
        std::string downloadPage;
        std::optional<QString> qr;
    };
    const Case cases[] = {
        {"valid code and domain", "QIVDM1", "qiv.example", "https://www.qiv.example/download",
         QStringLiteral("https://qiv.example/i/QIVDM1")},
        {"sixteen hex digits", "0123456789abcdef", "qiv.example", "",
         QStringLiteral("https://qiv.example/i/0123456789abcdef")},
        {"seven characters: the download page", "QIVDEMO", "qiv.example", "https://www.qiv.example/download",
         QStringLiteral("https://www.qiv.example/download")},
        {"no domain: the download page", "QIVDM1", "", "https://www.qiv.example/download",
         QStringLiteral("https://www.qiv.example/download")},
        {"neither", "QIVDEMO", "", "", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        model.reset();
        world.config.held = inviteModelTestConfig(test.domain, test.downloadPage);
        appearWith(OperationsInvite{test.code, 3, false, {}});
        EXPECT_EQ(model.qrContent(), test.qr);
        const QString lead = QStringLiteral("邀请你使用 Qiv 浏览器，我的邀请码：") + QString::fromStdString(test.code);
        EXPECT_EQ(model.shareText(), test.qr ? lead + QStringLiteral("。下载地址：") + *test.qr
                                             : lead + QStringLiteral("。打开「邀请好友」填写邀请码即可绑定。"));
        copied.clear();
        model.copyLink();
        EXPECT_EQ(copied, test.qr ? std::vector<QString>{*test.qr} : std::vector<QString>{});
    }
}

TEST_F(InviteModelTest, CountsCampaignsAndRewardDays) {
    const Date now = world.clock.now();
    const auto hour = std::chrono::hours(1);
    appearWith(OperationsInvite{
        "QIVDM1",
        50,
        true,
        {inviteModelTestCampaign("over", 30, now - 3 * hour, now - hour), inviteModelTestCampaign("zero", 0),
         inviteModelTestCampaign("ends-now", 7, std::nullopt, now), inviteModelTestCampaign("starts-now", 14, now),
         inviteModelTestCampaign("later", 30, now + hour)}});
    EXPECT_EQ(model.invitedText(), QStringLiteral("已邀请 50+ 位好友"));
    // The first active one with a day or more, not the largest.
    EXPECT_EQ(model.rewardDays(), 7);
    std::vector<std::string> active;
    for (const auto& campaign : model.activeCampaigns()) active.push_back(campaign.id);
    EXPECT_EQ(active, (std::vector<std::string>{"zero", "ends-now", "starts-now"}));
    model.copyCode();
    EXPECT_EQ(copied, std::vector<QString>{QStringLiteral("QIVDM1")});
    EXPECT_EQ(model.toast(), QStringLiteral("邀请码已复制"));
}

TEST_F(InviteModelTest, ClaimTexts) {
    appearWith(OperationsInvite{"QIVDM1", 1, false, {}});
    struct Case {
        const char* name;
        ScriptedStep<std::int64_t> step;
        QString toast;
        int rewards;
        int loads;
    };
    const Case cases[] = {
        {"awarded", {.value = 604800}, QStringLiteral("邀请奖励已到账"), 1, 1},
        {"nothing", {.value = 0}, QStringLiteral("暂无可领取奖励，请确认好友已验证邮箱并使用网络"), 1, 1},
        {"unknown failure",
         {.error = std::make_exception_ptr(std::runtime_error("socket closed"))},
         QStringLiteral("领取失败，请稍后重试"),
         1,
         1},
        {"an unreadable reply says so",
         {.error = std::make_exception_ptr(DomainError::decoding())},
         QStringLiteral("数据解析失败，请稍后重试"),
         1,
         1},
        {"campaign over: reload",
         {.error = std::make_exception_ptr(DomainError::business(3806, "邀请活动未开放或已结束"))},
         QStringLiteral("邀请活动未开放或已结束"),
         1,
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ops().claimSteps.push_back(test.step);
        ops().inviteSteps.push_back({.value = OperationsInvite{"QIVDM1", 2, false, {}}});
        test::runTask(model.claim());
        EXPECT_EQ(model.toast(), test.toast);
        EXPECT_EQ(rewards, test.rewards);
        EXPECT_EQ(ops().inviteCalls, test.loads);
        EXPECT_FALSE(model.busy());
        ops().inviteSteps.clear();
    }
    // Each claim makes its own key.
    EXPECT_NE(ops().claimKeys[0], ops().claimKeys[1]);
}

TEST_F(InviteModelTest, BindNormalisesTheCodeAndKeepsErrorsInTheDialog) {
    appearWith(OperationsInvite{"QIVDM1", 0, false, {}});
    model.startBind();
    model.updateBind(QStringLiteral("Ab-C1"));
    test::runTask(model.confirmBind());
    EXPECT_EQ(model.bindDraft()->error, QStringLiteral("邀请码为 6 位大小写字母和数字，请检查后重试"));
    EXPECT_TRUE(ops().bindCalls.empty());
    EXPECT_FALSE(model.busy());
    model.updateBind(QStringLiteral(" Ab-C1 23 "));
    EXPECT_FALSE(model.bindDraft()->error);  // typing clears the error

    ops().bindSteps.push_back({.error = std::make_exception_ptr(DomainError::business(3803, "已绑定其他邀请人"))});
    test::runTask(model.confirmBind());
    ASSERT_EQ(ops().bindCalls.size(), 1u);
    EXPECT_EQ(ops().bindCalls[0].subject, "AbC123");
    EXPECT_EQ(model.bindDraft(),
              (InviteModel::BindDraft{QStringLiteral(" Ab-C1 23 "), QStringLiteral("已绑定其他邀请人")}));
    EXPECT_FALSE(model.toast());

    model.updateBind(QString(30, QLatin1Char('x')));
    EXPECT_EQ(model.bindDraft()->code, QString(24, QLatin1Char('x')));
    model.updateBind(QStringLiteral("abcdef"));
    ops().bindSteps.push_back({});
    ops().inviteSteps.push_back({.value = OperationsInvite{"QIVDM1", 0, false, {}}});
    test::runTask(model.confirmBind());
    EXPECT_FALSE(model.bindDraft());
    EXPECT_EQ(model.toast(), QStringLiteral("已绑定邀请关系"));
    EXPECT_EQ(ops().inviteCalls, 2);
}

TEST_F(InviteModelTest, NothingOfTheOldAccountArrivesAfterAReset) {
    world.config.held = inviteModelTestConfig("qiv.example", "");
    // A's invitation in flight across the reset.
    OneShot<int> loadGate;
    ops().inviteSteps.push_back({.value = OperationsInvite{"AAAAAA", 9, false, {}}, .gate = loadGate});
    bool appeared = false;
    auto appearing = inviteModelTestRun(model.appear(), &appeared);
    ASSERT_TRUE(test::spinUntil([&] { return ops().inviteCalls == 1; }));
    model.reset();
    loadGate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return appeared; }));
    EXPECT_FALSE(model.invite());
    EXPECT_FALSE(model.qrContent());
    EXPECT_EQ(model.loadState().kind(), InviteModel::LoadState::Kind::Idle);

    // B loads; A's claim answers late: no toast, no profile refresh, busy clears.
    appearWith(OperationsInvite{"BBBBBB", 0, false, {}});
    OneShot<int> claimGate;
    ops().claimSteps.push_back({.value = 604800, .gate = claimGate});
    bool claimed = false;
    auto claiming = inviteModelTestRun(model.claim(), &claimed);
    ASSERT_TRUE(model.busy());
    model.reset();
    appearWith(OperationsInvite{"CCCCCC", 0, false, {}});
    claimGate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return claimed; }));
    EXPECT_FALSE(model.toast());
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.invite()->code, "CCCCCC");

    // A bind that fails after the account changed writes no error into the new account's dialog.
    model.startBind();
    model.updateBind(QStringLiteral("DDDDDD"));
    OneShot<int> bindGate;
    ops().bindSteps.push_back(
        {.error = std::make_exception_ptr(DomainError::business(3801, "邀请码无效")), .gate = bindGate});
    bool bound = false;
    auto binding = inviteModelTestRun(model.confirmBind(), &bound);
    ASSERT_TRUE(model.busy());
    model.reset();
    model.startBind();
    bindGate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return bound; }));
    EXPECT_EQ(model.bindDraft(), InviteModel::BindDraft{});
    EXPECT_FALSE(model.busy());
}

TEST_F(InviteModelTest, LoadFailuresAndCancellation) {
    ops().inviteSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.appear());
    EXPECT_EQ(model.loadState(), InviteModel::LoadState::failed(QStringLiteral("网络连接失败，请检查网络后重试")));
    test::runTask(model.appear());  // a failed load is not retried by showing the page
    EXPECT_EQ(ops().inviteCalls, 1);

    // Cancelled with its page: idle again, so the next appear() loads.
    ops().inviteSteps.push_back({.error = std::make_exception_ptr(CancelledError())});
    test::runTask(model.load());
    EXPECT_EQ(model.loadState().kind(), InviteModel::LoadState::Kind::Idle);
    ops().inviteSteps.push_back({.value = OperationsInvite{"QIVDM1", 0, false, {}}});
    test::runTask(model.appear());
    EXPECT_EQ(model.loadState().kind(), InviteModel::LoadState::Kind::Loaded);
}

TEST_F(InviteModelTest, SavingTheQRImage) {
    std::optional<bool> answer;
    QString suggested;
    model.setSaveImage([&answer, &suggested](QByteArray, QString name) -> QCoro::Task<std::optional<bool>> {
        suggested = name;
        co_return answer;
    });
    test::runTask(model.saveQR(std::nullopt));
    EXPECT_EQ(model.toast(), QStringLiteral("保存失败，请重试"));
    model.consumeToast();
    test::runTask(model.saveQR(QByteArray("png")));  // cancelled: nothing
    EXPECT_FALSE(model.toast());
    EXPECT_EQ(suggested, QStringLiteral("Qiv 浏览器邀请二维码.png"));
    answer = true;
    test::runTask(model.saveQR(QByteArray("png")));
    EXPECT_EQ(model.toast(), QStringLiteral("二维码图片已保存"));
    answer = false;
    test::runTask(model.saveQR(QByteArray("png")));
    EXPECT_EQ(model.toast(), QStringLiteral("保存失败，请重试"));
}

// The share mail carries the share text as its only field, every reserved
// character encoded, so a "&" of the link cannot start a header of its own;
// it goes through the opener, and a refusal is told.
TEST_F(InviteModelTest, SharingByMailGoesThroughTheOpener) {
    std::vector<QUrl> opened;
    bool opens = true;
    model.setOpenURL([&opened, &opens](const QUrl& url) {
        opened.push_back(url);
        return opens;
    });
    model.shareByMail();
    EXPECT_TRUE(opened.empty()) << "nothing to share before the invitation loads";

    struct Case {
        const char* name;
        std::string code;
        std::string downloadPage;
        const char* encodedBody;
    };
    const Case cases[] = {
        {"the invitation link", "QIVDM1", "https://www.qiv.example/download",
         "%E9%82%80%E8%AF%B7%E4%BD%A0%E4%BD%BF%E7%94%A8%20Qiv%20%E6%B5%8F%E8%A7%88%E5%99%A8%EF%BC%8C%E6%88%91%E7%9A%84"
         "%E9%82%80%E8%AF%B7%E7%A0%81%EF%BC%9AQIVDM1%E3%80%82%E4%B8%8B%E8%BD%BD%E5%9C%B0%E5%9D%80%EF%BC%9A"
         "https%3A%2F%2Fqiv.example%2Fi%2FQIVDM1"},
        {"a download page with a query", "QIVDEMO", "https://www.qiv.example/download?from=app&cc=x",
         "%E9%82%80%E8%AF%B7%E4%BD%A0%E4%BD%BF%E7%94%A8%20Qiv%20%E6%B5%8F%E8%A7%88%E5%99%A8%EF%BC%8C%E6%88%91%E7%9A%84"
         "%E9%82%80%E8%AF%B7%E7%A0%81%EF%BC%9AQIVDEMO%E3%80%82%E4%B8%8B%E8%BD%BD%E5%9C%B0%E5%9D%80%EF%BC%9A"
         "https%3A%2F%2Fwww.qiv.example%2Fdownload%3Ffrom%3Dapp%26cc%3Dx"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        model.reset();
        world.config.held = inviteModelTestConfig("qiv.example", test.downloadPage);
        appearWith(OperationsInvite{test.code, 1, false, {}});
        opened.clear();
        opens = true;
        model.shareByMail();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toEncoded(), QByteArray("mailto:?body=") + test.encodedBody);
        const QUrlQuery fields(opened[0]);
        ASSERT_EQ(fields.queryItems().size(), 1) << "no subject, no address";
        EXPECT_EQ(fields.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), model.shareText());
        EXPECT_FALSE(model.toast());

        opens = false;
        model.shareByMail();
        EXPECT_EQ(opened.size(), 2u);
        EXPECT_EQ(model.toast(), QStringLiteral("未设置邮件程序，可复制分享文字后发送"));
        model.consumeToast();
    }
}

TEST_F(InviteModelTest, CopyingTheShareText) {
    model.copyShareText();
    EXPECT_TRUE(copied.empty());
    world.config.held = inviteModelTestConfig("qiv.example", "");
    appearWith(OperationsInvite{"QIVDM1", 1, false, {}});
    model.copyShareText();
    EXPECT_EQ(copied, std::vector<QString>{*model.shareText()});
    EXPECT_EQ(model.toast(), QStringLiteral("链接已复制，快去分享给好友吧"));
}

}  // namespace
}  // namespace qiv
