#include "AccountFeature/Views/SessionGateView.h"

#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"

#include "AccountFeature/Presentation/AccountPresentation.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountSessionFixture.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

using Kind = SessionGateContent::Kind;
using Session = AccountSession;

struct ContentCase {
    std::string name;
    Session::State state;
    SessionGateContent expected;
};

std::ostream& operator<<(std::ostream& out, const ContentCase& c) { return out << c.name; }

Session::State stateOf(Session::Phase phase, bool upgrade = false, bool working = false) {
    Session::State state;
    state.phase = std::move(phase);
    state.upgradeRequired = upgrade;
    state.isWorking = working;
    return state;
}

SessionGateContent failed(QString title, QString message, bool retryEnabled = true) {
    return {Kind::StartupFailed, std::move(title), std::move(message), {}, true, retryEnabled, false, true};
}

class SessionGateContentTable : public ::testing::TestWithParam<ContentCase> {};

TEST_P(SessionGateContentTable, ShowsTheCaseOfTheSessionsState) {
    EXPECT_EQ(SessionGateContent::of(GetParam().state), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionGateContentTable,
    ::testing::Values(
        ContentCase{"Starting", stateOf(Session::Starting{}),
                    {Kind::Waiting, "正在连接服务…", "网页浏览和本地功能仍可使用", {}, false, false, false, true}},
        ContentCase{"NetworkFailure", stateOf(Session::Failed{DomainError::network()}),
                    failed("无法连接服务器", "网络连接失败，请检查网络后重试")},
        ContentCase{"RetryUnderWay", stateOf(Session::Failed{DomainError::network()}, false, true),
                    failed("无法连接服务器", "网络连接失败，请检查网络后重试", false)},
        ContentCase{"NoDeviceIdentity", stateOf(Session::Failed{DomainError::deviceIdentityUnavailable()}),
                    failed("暂时无法读取本机设备身份", "请稍后重试")},
        ContentCase{"RegistrationClosed", stateOf(Session::Failed{DomainError::business(3003, "手机注册已关闭")}),
                    failed("暂未开放注册", "手机注册已关闭")},
        ContentCase{"RateLimited", stateOf(Session::Failed{DomainError::rateLimited(30)}),
                    failed("操作过于频繁",
                           AccountPresentation::userMessage(DomainError::rateLimited(30)))},
        ContentCase{"OtherBusinessFailure", stateOf(Session::Failed{DomainError::business(4001, "请使用手机登录")}),
                    failed("暂时无法登录", "请使用电脑登录")},
        ContentCase{"UpgradeInTheFailedPhase", stateOf(Session::Failed{DomainError::upgradeRequired()}),
                    failed("发现新版本", "当前版本过低，请升级到最新版本")},
        ContentCase{"Banned", stateOf(Session::Banned{}),
                    {Kind::Banned, "账号已被封禁", "账号已被封禁，如有疑问请联系客服", {}, false, false, false, true}},
        ContentCase{"UpgradeWinsOverEveryPhase", stateOf(Session::SignedIn{}, true),
                    {Kind::UpgradeRequired, "发现新版本", "当前版本过低，请升级到最新版本", "请前往官网下载最新版本后继续使用",
                     false, false, false, false}},
        ContentCase{"RecoveryWithADeletionNotice",
                    stateOf(Session::Recovery{SessionRecoveryReason::DeviceRevoked, AccountDeletionNotice::NotCompleted}),
                    {Kind::Recovery, "本机已下线",
                     "本机已下线（账号可能已在其他设备登录），请重新登录。可用邮箱登录（可能让其他设备下线），或以新账号继续使用",
                     "账号删除未生效，账号仍然保留", false, false, true, true}},
        ContentCase{"SignedInShowsNothing", stateOf(Session::SignedIn{}), {}}),
    [](const ::testing::TestParamInfo<ContentCase>& info) { return info.param.name; });

struct RecoveryTextCase {
    SessionRecoveryReason reason;
    const char* title;
    const char* subtitle;
};

TEST(AccountStringsTest, RecoveryTitlesAndSubtitlesByReason) {
    using R = SessionRecoveryReason;
    const std::vector<RecoveryTextCase> cases{
        {R::DeviceRevoked, "本机已下线",
         "本机已下线（账号可能已在其他设备登录），请重新登录。可用邮箱登录（可能让其他设备下线），或以新账号继续使用"},
        {R::SignedInElsewhere, "账号已在其他设备登录",
         "账号已在其他设备登录，本机已下线。可用邮箱登录（可能让其他设备下线），或以新账号继续使用"},
        {R::RemovedFromAccount, "本机已被移出账号", "本机已被移出账号；可用邮箱重新登录，或以新账号继续使用"},
        {R::ReboundToOtherAccount, "本机已登录其他账号", "本机已登录其他账号；可用邮箱登录，或以新账号继续使用"},
        {R::TokenReused, "登录已失效", "登录已失效，请重新登录；可用邮箱登录，或以新账号继续使用"},
        {R::SignedOut, "已退出登录", "可使用绑定的邮箱重新登录，或以新账号继续使用"},
        {R::AccountDeleted, "账号已删除", "账号已删除。可登录其他账号，或以新账号继续使用"},
        {R::DeviceAlreadyRegistered, "找回账号",
         "这台电脑正被其他账号使用。已绑定邮箱的账号可登录找回，或以新账号继续使用"},
    };
    for (const RecoveryTextCase& c : cases) {
        EXPECT_EQ(AccountStrings::recoveryTitle(c.reason), QString::fromUtf8(c.title)) << toWire(c.reason);
        EXPECT_EQ(AccountStrings::recoverySubtitle(c.reason), QString::fromUtf8(c.subtitle)) << toWire(c.reason);
    }
}

// The gate over a real session on scripted ports, in a real window.
class SessionGateViewTest : public test::AccountSessionTest {
protected:
    std::unique_ptr<SessionGateView> gate(AccountSession& session) {
        auto view = std::make_unique<SessionGateView>(
            session, [this](SessionGateView::LoginRequest request) { logins.push_back(request); },
            [this] { ++continued; });
        view->resize(900, 640);
        return view;
    }

    static void expectShows(const SessionGateView& view, const QString& title, const QString& message) {
        EXPECT_EQ(view.titleLabel()->text(), title);
        EXPECT_EQ(view.messageLabel()->text(), message);
        EXPECT_TRUE(view.titleLabel()->isVisible());
        EXPECT_TRUE(view.rect().contains(view.cardRect()));
        // Wrapped texts are not cut off.
        for (const QLabel* label : {view.titleLabel(), view.messageLabel()}) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }

    std::vector<SessionGateView::LoginRequest> logins;
    int continued = 0;
};

TEST_F(SessionGateViewTest, WhileTheFirstSignInRunsItWaitsAndLetsTheUserBrowseOn) {
    auto session = makeSession();
    auto view = gate(*session);
    showAndGrab(*view, QStringLiteral("account-session-gate-waiting"));
    expectShows(*view, QStringLiteral("正在连接服务…"), QStringLiteral("网页浏览和本地功能仍可使用"));
    EXPECT_FALSE(view->retryButton()->isVisible());
    EXPECT_FALSE(view->loginButton()->isVisible());
    ASSERT_TRUE(view->continueButton()->isVisible());
    EXPECT_EQ(view->continueButton()->text(), QStringLiteral("继续浏览网页"));
    EXPECT_EQ(view->continueButton()->height(), AccountMetrics::dialogButtonHeight);
    QTest::mouseClick(view->continueButton(), Qt::LeftButton);
    EXPECT_EQ(continued, 1);
}

TEST_F(SessionGateViewTest, AFailedStartOffersARetryThatSignsIn) {
    auth.signIns = {DomainError::network(), AuthOutcome{test::accountProfile("u1"), false}};
    auto session = makeSession();
    test::runTask(session->start());
    auto view = gate(*session);
    showAndGrab(*view, QStringLiteral("account-session-gate-startup-failed"));
    expectShows(*view, QStringLiteral("无法连接服务器"), QStringLiteral("网络连接失败，请检查网络后重试"));
    ASSERT_TRUE(view->retryButton()->isVisible());
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("重试"));
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return session->isSignedIn(); }));
    EXPECT_EQ(view->content().kind, Kind::Hidden);
    EXPECT_FALSE(view->titleLabel()->isVisible());
}

TEST_F(SessionGateViewTest, ABannedAccountIsToldSo) {
    auto session = signedInSession("u1");
    test::runTask(session->handleBlocking(DomainError::accountBanned()));
    auto view = gate(*session);
    showAndGrab(*view, QStringLiteral("account-session-gate-banned"));
    expectShows(*view, QStringLiteral("账号已被封禁"), QStringLiteral("账号已被封禁，如有疑问请联系客服"));
    EXPECT_FALSE(view->retryButton()->isVisible());
    EXPECT_TRUE(view->continueButton()->isVisible());
}

TEST_F(SessionGateViewTest, AnUpgradeDemandLeavesNoWayPast) {
    auto session = signedInSession("u1");
    auto view = gate(*session);
    showAndGrab(*view, QStringLiteral("account-session-gate-hidden"));
    EXPECT_FALSE(view->titleLabel()->isVisible());
    // The view follows the session's changes while it is shown.
    test::runTask(session->handleBlocking(DomainError::upgradeRequired()));
    ASSERT_EQ(view->content().kind, Kind::UpgradeRequired);
    showAndGrab(*view, QStringLiteral("account-session-gate-upgrade"));
    expectShows(*view, QStringLiteral("发现新版本"), QStringLiteral("当前版本过低，请升级到最新版本"));
    EXPECT_EQ(view->hintLabel()->text(), QStringLiteral("请前往官网下载最新版本后继续使用"));
    EXPECT_TRUE(view->hintLabel()->isVisible());
    EXPECT_FALSE(view->continueButton()->isVisible());
    EXPECT_FALSE(view->retryButton()->isVisible());
}

TEST_F(SessionGateViewTest, ALostSignInOpensTheLoginForItsRecovery) {
    auto session = signedInSession("u1");
    events.emit(SessionInvalidationReason::DeviceRevoked);
    ASSERT_TRUE(test::spinUntil([&] { return !session->isSignedIn(); }));
    auto view = gate(*session);
    showAndGrab(*view, QStringLiteral("account-session-gate-recovery"));
    expectShows(*view, QStringLiteral("本机已下线"),
                AccountStrings::recoverySubtitle(SessionRecoveryReason::DeviceRevoked));
    ASSERT_TRUE(view->loginButton()->isVisible());
    EXPECT_EQ(view->loginButton()->text(), QStringLiteral("用邮箱登录"));
    QTest::mouseClick(view->loginButton(), Qt::LeftButton);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins.front(), (SessionGateView::LoginRequest{SessionRecoveryReason::DeviceRevoked, std::nullopt}));
}

}  // namespace
}  // namespace qiv
