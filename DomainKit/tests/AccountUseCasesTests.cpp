#include "DomainKit/Account/AccountServices.h"
#include "DomainKit/tests/AccountFakes.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace qiv {
namespace {

using namespace test;

// The validation message a call failed with; none when it did not fail that way.
template <class T>
std::optional<std::string> validationFailure(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const DomainError& error) {
        if (error.kind() == DomainError::Kind::Validation && !error.reason()) return error.message();
        ADD_FAILURE() << "not a validation failure: " << error.code();
    }
    return std::nullopt;
}

class AccountUseCases : public ::testing::Test {
protected:
    ManualClock clock;
    ScriptedAuthRepository auth{clock};
    ScriptedAccountRepository account{clock};
    ScriptedConfigRepository config;
    ScriptedTelemetry telemetry{clock};
    ScriptedVPNController vpn{clock};
    SessionEvents events;
    AccountServices services = AccountServices::assemble(auth, account, config, telemetry, vpn, events, clock, clock);

    std::vector<SessionInvalidationReason> emitted;
    SessionEvents::Subscription subscription =
        events.subscribe([this](SessionInvalidationReason reason) { emitted.push_back(reason); });
};

constexpr const char* goodEmail = "alice@example.com";
constexpr const char* goodPassword = "secret123";

TEST_F(AccountUseCases, LoginChecksAddressThenPasswordAndSendsNothingOnAFailure) {
    const struct {
        std::string email, password, problem;
    } rows[] = {
        {"", "", "请输入邮箱"},
        {"   ", "x", "请输入邮箱"},
        {"alice", "", "邮箱格式不正确"},
        {goodEmail, "", "请输入密码"},
        {goodEmail, std::string(65, 'p'), "密码过长"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(validationFailure(services.loginWithEmail(row.email, row.password)), row.problem) << row.email;
    }
    EXPECT_TRUE(auth.calls.empty());
}

TEST_F(AccountUseCases, LoginSendsTheTrimmedAddressAndThePasswordAsTyped) {
    const UserProfile profile = runTask(services.loginWithEmail("  alice@example.com\n", " pass "));
    EXPECT_EQ(profile, std::get<UserProfile>(auth.loginAnswer));
    ASSERT_EQ(auth.logins.size(), 1u);
    EXPECT_EQ(auth.logins[0], (std::pair<std::string, std::string>{"alice@example.com", " pass "}));
}

TEST_F(AccountUseCases, LoginPassesBackendFailuresOn) {
    auth.loginAnswer = DomainError::business(3002, "密码错误");
    EXPECT_THROW(runTask(services.loginWithEmail(goodEmail, goodPassword)), DomainError);
    EXPECT_EQ(auth.logins.size(), 1u);
}

TEST_F(AccountUseCases, PasswordResetRequestChecksTheAddress) {
    EXPECT_EQ(validationFailure(services.requestPasswordReset("")), "请输入邮箱");
    EXPECT_EQ(validationFailure(services.requestPasswordReset("no-at-sign")), "邮箱格式不正确");
    EXPECT_TRUE(auth.calls.empty());
    runTask(services.requestPasswordReset(" alice@example.com "));
    EXPECT_EQ(auth.resetRequests, std::vector<std::string>{"alice@example.com"});
}

TEST_F(AccountUseCases, PasswordResetConfirmationChecksInTheLoginWindowsOrder) {
    const struct {
        std::string email, code, password, confirm, problem;
    } rows[] = {
        // Every field wrong: the address is reported first, then the code, ...
        {"bad", "12", "short", "other", "邮箱格式不正确"},
        {goodEmail, "12", "short", "other", "验证码错误或已失效"},
        {goodEmail, " 123456", goodPassword, goodPassword, "验证码错误或已失效"},
        {goodEmail, "123456", "", "", "请输入密码"},
        {goodEmail, "123456", "short1", "short1", "密码需 8-64 位"},
        {goodEmail, "123456", "onlyletters", "onlyletters", "密码需同时包含英文字母和数字"},
        {goodEmail, "123456", goodPassword, "secret124", "两次输入的密码不一致"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(validationFailure(services.confirmPasswordReset(row.email, row.code, row.password, row.confirm)),
                  row.problem)
            << row.email << " " << row.code;
    }
    EXPECT_TRUE(auth.calls.empty());

    const UserProfile profile =
        runTask(services.confirmPasswordReset(" alice@example.com ", "123456", goodPassword, goodPassword));
    EXPECT_EQ(profile.uid, "u-reset");
    ASSERT_EQ(auth.resetConfirmations.size(), 1u);
    EXPECT_EQ(auth.resetConfirmations[0], (std::vector<std::string>{"alice@example.com", "123456", goodPassword}));
}

TEST_F(AccountUseCases, BindEmailChecksInOrderAndTrimsTheCode) {
    const struct {
        std::string email, password, confirm;
        std::optional<std::string> code;
        std::string problem;
    } rows[] = {
        {"", "", "", "x", "请输入邮箱"},
        {goodEmail, "", "", "x", "请输入密码"},
        {goodEmail, "abcdefgh", "abcdefgh", "x", "密码需同时包含英文字母和数字"},
        {goodEmail, goodPassword, "secret12", "x", "两次输入的密码不一致"},
        {goodEmail, goodPassword, goodPassword, "12345", "验证码错误或已失效"},
        {goodEmail, goodPassword, goodPassword, "", "验证码错误或已失效"},
        {goodEmail, goodPassword, goodPassword, "１２３４５６", "验证码错误或已失效"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(validationFailure(services.bindEmail(row.email, row.password, row.confirm, row.code)), row.problem)
            << row.email;
    }
    EXPECT_TRUE(account.calls.empty());

    const UserProfile bound = runTask(services.bindEmail(" bob@example.com ", goodPassword, goodPassword, " 654321 "));
    EXPECT_EQ(bound, std::get<UserProfile>(account.bindAnswer));
    runTask(services.bindEmail("bob@example.com", goodPassword, goodPassword, std::nullopt));
    ASSERT_EQ(account.binds.size(), 2u);
    EXPECT_EQ(account.binds[0], (std::tuple<std::string, std::string, std::optional<std::string>>{
                                    "bob@example.com", goodPassword, "654321"}));
    EXPECT_EQ(std::get<2>(account.binds[1]), std::nullopt);
}

TEST_F(AccountUseCases, BindCodeRequestChecksTheTrimmedAddress) {
    try {
        runTask(services.bindEmail.sendVerificationCode("bob"));
        FAIL() << "no validation failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::Validation);
        EXPECT_EQ(error.message(), "邮箱格式不正确");
        EXPECT_EQ(error.reason(), std::nullopt);
    }
    EXPECT_TRUE(account.calls.empty());
    runTask(services.bindEmail.sendVerificationCode("\tbob@example.com "));
    EXPECT_EQ(account.codeRequests, std::vector<std::string>{"bob@example.com"});
}

TEST_F(AccountUseCases, VerificationCodeSettingsFollowTheConfiguration) {
    using Settings = BindEmailUseCase::VerificationCodeSettings;
    // Held configuration: the defaults.
    EXPECT_EQ(runTask(services.bindEmail.verificationCodeSettings(false)), (Settings{false, 60}));
    EXPECT_EQ(config.refreshes, 0);

    const struct {
        ConfigValue required;
        ConfigValue interval;
        Settings expected;
    } rows[] = {
        {ConfigValue::fromBool(true), ConfigValue::fromInt(90), {true, 90}},
        {ConfigValue::fromBool(true), ConfigValue::fromInt(5), {true, 30}},
        {ConfigValue::fromBool(false), ConfigValue::fromInt(10000), {false, 300}},
        {ConfigValue::fromBool(true), ConfigValue::fromString("120"), {true, 60}},  // mistyped: the default
    };
    for (const auto& row : rows) {
        config.fetched = AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, row.required},
                                              {AppConfig::Key::verificationCodeResendIntervalSec, row.interval}},
                                             std::nullopt, 0);
        EXPECT_EQ(runTask(services.bindEmail.verificationCodeSettings(true)), row.expected);
    }
    EXPECT_EQ(config.refreshes, 4);

    // A failed fetch is thrown, not hidden behind the held values.
    config.fetched.reset();
    EXPECT_THROW(runTask(services.bindEmail.verificationCodeSettings(true)), DomainError);

    // Without a configuration repository: no code, 60 s.
    const BindEmailUseCase bare(account);
    EXPECT_EQ(runTask(bare.verificationCodeSettings(true)), (Settings{false, 60}));
}

TEST_F(AccountUseCases, ChangePasswordChecksCurrentThenNewThenRepetition) {
    const struct {
        std::string old, fresh, confirm, problem;
    } rows[] = {
        {"", "", "", "请输入密码"},
        {std::string(65, 'o'), goodPassword, goodPassword, "密码过长"},
        {"old", "", "", "请输入密码"},
        {"old", "1234567", "1234567", "密码需 8-64 位"},
        {"old", "12345678", "12345678", "密码需同时包含英文字母和数字"},
        {"old", goodPassword, "Secret123", "两次输入的密码不一致"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(validationFailure(services.changePassword(row.old, row.fresh, row.confirm)), row.problem) << row.old;
    }
    EXPECT_TRUE(account.calls.empty());
    runTask(services.changePassword("old", goodPassword, goodPassword));
    EXPECT_EQ(account.passwordChanges, (std::vector<std::pair<std::string, std::string>>{{"old", goodPassword}}));

    account.changePasswordError = DomainError::business(3011, "原密码错误");
    try {
        runTask(services.changePassword("wrong", goodPassword, goodPassword));
        FAIL() << "no failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.serverCode(), 3011);
    }
}

Device device(std::string id, bool current, std::int64_t lastActiveMs) {
    Device d;
    d.deviceId = std::move(id);
    d.isCurrent = current;
    d.lastActiveAt = dateFromUnixMilliseconds(lastActiveMs);
    return d;
}

TEST_F(AccountUseCases, DevicesComeCurrentFirstThenNewestFirstStably) {
    account.devices = DeviceList{{device("old", false, 1000), device("tie-a", false, 5000), device("me", true, 10),
                                  device("new", false, 9000), device("tie-b", false, 5000)},
                                 5};
    const DeviceList list = runTask(services.listDevices());
    std::vector<std::string> order;
    for (const auto& d : list.devices) order.push_back(d.deviceId);
    EXPECT_EQ(order, (std::vector<std::string>{"me", "new", "tie-a", "tie-b", "old"}));
    EXPECT_EQ(list.deviceLimit, 5);
}

TEST_F(AccountUseCases, KickRefusesThisComputerWithoutARequest) {
    EXPECT_EQ(validationFailure(services.kickDevice(device("me", true, 0))), "不能下线当前设备");
    EXPECT_TRUE(account.calls.empty());
    runTask(services.kickDevice(device("other", false, 0)));
    EXPECT_EQ(account.kicked, std::vector<std::string>{"other"});
}

TEST_F(AccountUseCases, LogoutDisconnectsOnlyABoundAccountThenFlushesThenSignsOut) {
    vpn.status = VPNStatus::connected(clock.now());
    auth.cached = accountProfile("u1");  // no e-mail: the tunnel may stay
    runTask(services.logout());
    EXPECT_TRUE(vpn.calls.empty());
    EXPECT_EQ(telemetry.flushes, 1);
    EXPECT_EQ(auth.calls.back(), "logout");
    EXPECT_EQ(emitted, std::vector<SessionInvalidationReason>{SessionInvalidationReason::LoggedOut});

    auth.cached = accountProfile("u1", "a@example.com");
    runTask(services.logout());
    EXPECT_EQ(vpn.calls, (std::vector<std::string>{"currentStatus", "disconnectAndRemoveConfiguration"}));
    ASSERT_EQ(telemetry.tracked.size(), 1u);  // the disconnect, triggered by the user
    EXPECT_EQ(telemetry.tracked[0].props.at(TelemetryEvent::PropKey::trigger),
              TelemetryEvent::PropValue(std::string("user")));
}

TEST_F(AccountUseCases, LogoutWaitsAtMostThreeSecondsForTheFlush) {
    telemetry.flushDelay = 60s;
    auth.cached = accountProfile("u1");
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await services.logout();
        done = true;
    };
    auto task = run();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() >= 1; }));
    clock.advance(2999ms);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(auth.calls.back(), "logout");
    EXPECT_EQ(telemetry.finishedFlushes, 0);
    // The flush left behind ends on its own time, before the test's clock goes.
    clock.advance(60s);
    ASSERT_TRUE(spinUntil([&] { return telemetry.finishedFlushes == 1; }));
}

TEST_F(AccountUseCases, AFailedLogoutAnnouncesNothing) {
    auth.logoutError = DomainError::emailRequiredForLogout();
    EXPECT_THROW(runTask(services.logout()), DomainError);
    EXPECT_TRUE(emitted.empty());
}

TEST_F(AccountUseCases, DeletionAlwaysDisconnectsAndAnnouncesOnlyADeletedAccount) {
    runTask(services.deleteAccount());
    EXPECT_EQ(vpn.calls, (std::vector<std::string>{"currentStatus", "disconnectAndRemoveConfiguration"}));
    EXPECT_EQ(telemetry.flushes, 1);
    EXPECT_EQ(emitted, std::vector<SessionInvalidationReason>{SessionInvalidationReason::AccountDeleted});

    emitted.clear();
    account.deletion = AccountDeletionStatus::AwaitingConfirmation;
    EXPECT_EQ(runTask(services.deleteAccount()), AccountDeletionStatus::AwaitingConfirmation);
    EXPECT_TRUE(emitted.empty());
    EXPECT_TRUE(runTask(services.deleteAccount.hasPendingDeletion()));

    account.deletion = DomainError::accountDeletionPending();
    EXPECT_THROW(runTask(services.deleteAccount()), DomainError);
    EXPECT_TRUE(emitted.empty());
}

TEST_F(AccountUseCases, DeletionNoticeIsHandedOutOnce) {
    account.deletionNotice = AccountDeletionNotice::Unconfirmed;
    EXPECT_EQ(runTask(services.deleteAccount.takeDeletionNotice()), AccountDeletionNotice::Unconfirmed);
    EXPECT_EQ(runTask(services.deleteAccount.takeDeletionNotice()), std::nullopt);
}

TEST_F(AccountUseCases, PendingDeletionConfirmationAnswersTheBackend) {
    account.pendingDeletion = true;
    account.confirmations = {AccountDeletionStatus::AwaitingConfirmation, DomainError::accountDeletionNotCompleted(),
                             AccountDeletionStatus::Deleted};
    EXPECT_EQ(runTask(services.deleteAccount.confirmPendingDeletion()), AccountDeletionStatus::AwaitingConfirmation);
    try {
        runTask(services.deleteAccount.confirmPendingDeletion());
        FAIL() << "no failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::AccountDeletionNotCompleted);
    }
    EXPECT_EQ(runTask(services.deleteAccount.confirmPendingDeletion()), AccountDeletionStatus::Deleted);
    EXPECT_FALSE(runTask(services.deleteAccount.hasPendingDeletion()));
}

TEST_F(AccountUseCases, TerminationsAreTrackedWhileTheyRun) {
    telemetry.flushDelay = 1s;
    auth.cached = accountProfile("u1");
    EXPECT_FALSE(services.terminations.isRunning());
    auto run = [&]() -> QCoro::Task<void> { co_await services.logout(); };
    auto task = run();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() >= 1; }));
    EXPECT_TRUE(services.terminations.isRunning());
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return !services.terminations.isRunning(); }));
}

TEST_F(AccountUseCases, ContinueWithNewAccountRotatesTheIdentityThenSignsIn) {
    auth.signIns = {AuthOutcome{accountProfile("u-new"), true}};
    EXPECT_EQ(runTask(services.continueWithNewAccount()).uid, "u-new");
    EXPECT_EQ(auth.calls, (std::vector<std::string>{"rotateDeviceIdentity", "signInWithDevice"}));

    auth.calls.clear();
    auth.rotateError = DomainError::deviceIdentityUnavailable();
    EXPECT_THROW(runTask(services.continueWithNewAccount()), DomainError);
    EXPECT_EQ(auth.calls, std::vector<std::string>{"rotateDeviceIdentity"});
}

TEST_F(AccountUseCases, PreparationFailsWhileTheTunnelIsNotReportedDown) {
    vpn.status = VPNStatus::connected(clock.now());
    runTask(services.prepareAuthentication());
    EXPECT_EQ(vpn.status, VPNStatus::disconnected());

    vpn.staysUp = true;
    vpn.status = VPNStatus::disconnecting();
    try {
        runTask(services.prepareAuthentication());
        FAIL() << "no failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed);
        EXPECT_EQ(error.detail(), "VPN 尚未完全断开，账号未切换。请稍后重试");
    }
}

TEST_F(AccountUseCases, ConfigFunctionReadsWithoutFetching) {
    runTask(services.config());
    EXPECT_EQ(config.reads, 1);
    EXPECT_EQ(config.refreshes, 0);
    EXPECT_FALSE(services.channelScope);
    EXPECT_FALSE(services.channelInfo);
    EXPECT_FALSE(services.channelBind);
}

}  // namespace
}  // namespace qiv
