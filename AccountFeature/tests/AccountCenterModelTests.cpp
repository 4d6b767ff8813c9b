#include "AccountFeature/AccountCenterModel.h"
#include "AccountFeature/AccountStrings.h"
#include "AccountFeature/tests/AccountSessionFixture.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::accountProfile;
using test::Answer;
using test::runTask;
using test::settle;
using Center = AccountCenterModel;
using ModalKind = AccountCenterModel::Modal::Kind;
using Banner = AccountCenterModel::DeletionBanner;

// The channel functions the composition supplies, scripted: the scope the
// stored session gives, and the answers of a read and a bind.
struct AccountCenterChannelScript {
    test::ManualClock* clock = nullptr;
    std::optional<ChannelRequestScope> scope;
    Answer<std::string> info = std::string();
    Answer<std::string> bound = std::string("SPRING24");
    Nanoseconds delay{0};
    std::vector<std::string> calls;
};

Device accountCenterDevice(std::string id, bool current = false) {
    Device device;
    device.deviceId = std::move(id);
    device.platform = "linux";
    device.model = "ThinkPad";
    device.isCurrent = current;
    return device;
}

DeviceList accountCenterList(std::vector<std::string> ids) {
    DeviceList list;
    list.deviceLimit = 3;
    for (std::size_t i = 0; i < ids.size(); ++i) list.devices.push_back(accountCenterDevice(ids[i], i == 0));
    return list;
}

class AccountCenterTest : public test::AccountSessionTest {
protected:
    std::shared_ptr<AccountCenterChannelScript> channel = std::make_shared<AccountCenterChannelScript>();
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<Center> model;
    struct OpenedLogin {
        bool currentEmailBound = false;
        bool vpnConnected = false;
        bool reset = false;
        bool operator==(const OpenedLogin&) const = default;
    };
    std::vector<OpenedLogin> logins;
    bool vpnUp = false;
    int modelChanges = 0;

    // A session signed in to `uid` by the device sign-in, and the centre over it.
    void start(std::string uid = "uA", std::optional<std::string> email = std::nullopt) {
        channel->clock = &clock;
        auth.signIns = {AuthOutcome{accountProfile(uid, email), false}};
        AccountServices services =
            AccountServices::assemble(auth, account, config, telemetry, vpn, events, clock, clock);
        services.prepareAuthentication = [p = preparation]() { return p->run(); };
        services.channelScope = [c = channel] { return c->scope; };
        services.channelInfo = [c = channel](ChannelRequestScope scope, CancelToken token) -> QCoro::Task<std::string> {
            c->calls.push_back("info:" + scope.accountId);
            co_await test::pause(c->clock, c->delay);
            token.throwIfCancelled();
            co_return test::answerOrThrow(c->info);
        };
        services.channelBind = [c = channel](ChannelRequestScope scope, std::string code,
                                             CancelToken token) -> QCoro::Task<std::string> {
            c->calls.push_back("bind:" + scope.accountId + ":" + code);
            co_await test::pause(c->clock, c->delay);
            token.throwIfCancelled();
            co_return test::answerOrThrow(c->bound);
        };
        session = std::make_unique<AccountSession>(std::move(services));
        runTask(session->start());
        channel->scope = ChannelRequestScope{uid, 1};
        model = std::make_unique<Center>(*session);
        model->now = [this] { return clock.now(); };
        model->isVPNConnected = [this] { return vpnUp; };
        model->openLogin = [this](LoginModel::Context context, bool reset) {
            const auto& switching = std::get<LoginModel::SwitchAccount>(context);
            logins.push_back({switching.currentEmailBound, switching.vpnConnected, reset});
        };
        QObject::connect(model.get(), &Center::changed, [this] { ++modelChanges; });
    }
    // Another account signs in on this computer.
    void signInAs(std::string uid, std::optional<std::string> email = std::nullopt) {
        const UserProfile next = accountProfile(uid, email);
        // The store holds the new session before the session announces it.
        channel->scope = ChannelRequestScope{uid, channel->scope ? channel->scope->authenticationGeneration + 1 : 1};
        runTask(session->authenticate([next]() -> QCoro::Task<UserProfile> { co_return next; }));
    }
    // Lets every held request answer, so nothing is left suspended.
    void finish() {
        settle();  // spawned work starts on the next turn
        clock.advance(60s);
        settle();
    }
    void TearDown() override {
        if (model) finish();
        model.reset();
        session.reset();
    }
    const Center::State& state() const { return model->state(); }
};

// ---- construction, observation, fields

TEST_F(AccountCenterTest, StartsEmptyAndAnnouncesOnlyWhatConcernsIt) {
    start();
    EXPECT_EQ(state(), Center::State{});
    EXPECT_TRUE(model->accountActionsEnabled());
    EXPECT_EQ(Center::profileEntries(), ProfileEntries::entries());
    // The session's own toast is none of the centre's business.
    session->showToast(QStringLiteral("已复制"));
    EXPECT_EQ(modelChanges, 0);
    // The same text twice announces once and keeps the error only when unchanged.
    model->setBindCode(QStringLiteral("1"));
    model->setBindCode(QStringLiteral("1"));
    EXPECT_EQ(modelChanges, 1);
}

TEST_F(AccountCenterTest, ATextChangeClearsOnlyItsPairedError) {
    start();
    model->startChangePassword();
    runTask(model->submitChangePassword());  // no current password
    ASSERT_EQ(state().password.oldPasswordError, QStringLiteral("请输入密码"));
    model->setConfirmNewPassword(QStringLiteral("y"));
    model->setNewPassword(QStringLiteral("x"));
    EXPECT_EQ(state().password.oldPasswordError, QStringLiteral("请输入密码"));
    model->setOldPassword(QString());
    EXPECT_EQ(state().password.oldPasswordError, QStringLiteral("请输入密码"));
    model->setOldPassword(QStringLiteral("Current1"));
    EXPECT_FALSE(state().password.oldPasswordError);
    EXPECT_TRUE(account.passwordChanges.empty());
}

// ---- logout

struct AccountCenterLogoutRow {
    const char* name;
    std::optional<DomainError> failure;
    std::optional<ModalKind> modal;
    std::optional<QString> toast;
};

TEST_F(AccountCenterTest, LogoutOutcomes) {
    const AccountCenterLogoutRow rows[] = {
        {"no bound e-mail", DomainError::emailRequiredForLogout(), ModalKind::RequireBindEmail, std::nullopt},
        {"deletion pending", DomainError::accountDeletionPending(), std::nullopt,
         AccountPresentation::userMessage(DomainError::accountDeletionPending())},
        {"network", DomainError::network(), std::nullopt, AccountStrings::logoutFailed()},
        {"server message", DomainError::business(3099, "手机异常"), std::nullopt, AccountStrings::logoutFailed()},
        {"session changed", DomainError::sessionChanged(), std::nullopt, std::nullopt},
        // Last: the scripted ports keep the sign-out.
        {"signed out", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auth.logoutError = row.failure;
        start("uA", "a@example.com");
        model->requestLogout();
        ASSERT_EQ(state().modal, Center::Modal::of(ModalKind::ConfirmLogout));
        runTask(model->logout());
        settle();
        EXPECT_EQ(state().modal ? std::optional(state().modal->kind) : std::nullopt, row.modal);
        EXPECT_EQ(state().toast, row.toast);
        EXPECT_FALSE(state().blockingMessage);
        EXPECT_EQ(session->isSignedIn(), row.failure.has_value());
        model.reset();
        session.reset();
    }
}

TEST_F(AccountCenterTest, LogoutAsksForAnEmailFirstAndRefusesWhileTheSessionWorks) {
    start();
    model->requestLogout();
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::RequireBindEmail));
    runTask(model->bindFromRequirement());
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::BindEmail));

    // A sign-in held in its preparation: the session works.
    preparation->delay = 5s;
    auto switching = test::launch(
        session->authenticate([]() -> QCoro::Task<UserProfile> { co_return accountProfile("uA", "a@example.com"); }));
    settle();
    ASSERT_TRUE(session->state().isWorking);
    model->requestDelete();
    runTask(model->logout());
    runTask(model->deleteAccount());
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::ConfirmDelete));
    EXPECT_FALSE(state().blockingMessage);
    EXPECT_EQ(std::count(auth.calls.begin(), auth.calls.end(), "logout"), 0);
    clock.advance(5s);
    settle();
    EXPECT_TRUE(switching->done);
}

// ---- deletion

struct AccountCenterDeletionRow {
    const char* name;
    Answer<AccountDeletionStatus> deletion;
    std::vector<Answer<AccountDeletionStatus>> confirmations;
    std::optional<Banner> whileConfirming;
    std::optional<Banner> banner;
    std::optional<QString> toast;
};

TEST_F(AccountCenterTest, DeletionOutcomesAndTheirBanner) {
    using Status = AccountDeletionStatus;
    const AccountCenterDeletionRow rows[] = {
        {"deleted", Status::Deleted, {}, std::nullopt, std::nullopt, std::nullopt},
        {"awaiting, then deleted",
         Status::AwaitingConfirmation,
         {Status::Deleted},
         Banner::Confirming,
         std::nullopt,
         std::nullopt},
        {"awaiting, still awaiting",
         Status::AwaitingConfirmation,
         {Status::AwaitingConfirmation},
         Banner::Confirming,
         Banner::Unconfirmed,
         std::nullopt},
        {"awaiting, network",
         Status::AwaitingConfirmation,
         {DomainError::network()},
         Banner::Confirming,
         Banner::Unconfirmed,
         std::nullopt},
        {"awaiting, unconfirmed",
         Status::AwaitingConfirmation,
         {DomainError::accountDeletionUnconfirmed()},
         Banner::Confirming,
         std::nullopt,
         AccountPresentation::userMessage(DomainError::accountDeletionUnconfirmed())},
        {"awaiting, not completed",
         Status::AwaitingConfirmation,
         {DomainError::accountDeletionNotCompleted()},
         Banner::Confirming,
         std::nullopt,
         AccountPresentation::userMessage(DomainError::accountDeletionNotCompleted())},
        {"already pending",
         DomainError::accountDeletionPending(),
         {Status::Deleted},
         Banner::Confirming,
         std::nullopt,
         std::nullopt},
        {"device revoked",
         DomainError::deviceRevoked(),
         {},
         std::nullopt,
         std::nullopt,
         QStringLiteral("删除失败：本机已下线（账号可能已在其他设备登录），请重新登录")},
        {"session changed", DomainError::sessionChanged(), {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.deletion = row.deletion;
        account.confirmations.assign(row.confirmations.begin(), row.confirmations.end());
        account.confirmationDelays = {1s};
        start();
        model->requestDelete();
        model->continueDelete();
        clock.advance(3s);
        runTask(model->deleteAccount());
        settle();
        EXPECT_FALSE(state().blockingMessage);
        EXPECT_EQ(state().deletionBanner, row.whileConfirming);
        EXPECT_EQ(model->accountActionsEnabled(), !row.whileConfirming);
        clock.advance(1s);
        settle();
        EXPECT_EQ(state().deletionBanner, row.banner);
        EXPECT_EQ(state().toast, row.toast);
        model.reset();
        session.reset();
    }
}

TEST_F(AccountCenterTest, TheFinalButtonWaitsThreeSeconds) {
    start();
    // Opened without its wait: deletes at once.
    account.deletion = AccountDeletionStatus::AwaitingConfirmation;
    account.confirmations = {AccountDeletionStatus::AwaitingConfirmation};
    model->continueDelete();
    const Date opened = clock.now();
    EXPECT_EQ(model->finalDeleteCountdown(opened), 3);
    EXPECT_EQ(model->finalDeleteTitle(opened), QStringLiteral("确认删除（3）"));
    EXPECT_EQ(model->finalDeleteCountdown(opened + 2500ms), 1);
    EXPECT_EQ(model->finalDeleteTitle(opened + 3s), QStringLiteral("确认删除"));
    EXPECT_EQ(model->finalDeleteCountdown(opened + 3s), 0);
    clock.advance(2500ms);
    runTask(model->deleteAccount());
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::ConfirmDeleteFinal));
    EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "deleteAccount"), 0);
    clock.advance(500ms);
    runTask(model->deleteAccount());
    EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "deleteAccount"), 1);
    EXPECT_FALSE(state().modal);
}

TEST_F(AccountCenterTest, AppearSettlesAPendingDeletionBeforeItShowsANotice) {
    start();
    account.profiles = {accountProfile("uA")};
    account.pendingDeletion = true;
    account.deletionNotice = AccountDeletionNotice::Unconfirmed;
    account.confirmations = {AccountDeletionStatus::AwaitingConfirmation};
    account.confirmationDelays = {1s};
    runTask(model->appear());
    EXPECT_EQ(state().deletionBanner, Banner::Confirming);
    EXPECT_FALSE(state().toast);
    finish();
    EXPECT_EQ(state().deletionBanner, Banner::Unconfirmed);
    account.pendingDeletion = false;
    runTask(model->appear());
    EXPECT_EQ(state().toast, QStringLiteral("删除结果无法确认，请重试"));
    model->consumeToast();
    runTask(model->appear());
    EXPECT_FALSE(state().toast);
}

// A confirmation overtaken by a newer one applies nothing, also when it
// fails after the newer one answered.
TEST_F(AccountCenterTest, ASupersededConfirmationThatFailsLateAppliesNothing) {
    start();
    account.confirmations = {DomainError::network(), AccountDeletionStatus::Deleted};
    account.confirmationDelays = {5s, 1s};
    model->confirmPendingDeletion();
    settle();
    model->confirmPendingDeletion();
    settle();
    EXPECT_EQ(state().deletionBanner, Banner::Confirming);
    clock.advance(1s);
    settle();
    EXPECT_FALSE(state().deletionBanner);
    clock.advance(4s);
    settle();
    EXPECT_FALSE(state().deletionBanner);
    EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "confirmPendingDeletion"), 2);
}

// ---- devices

struct AccountCenterKickRow {
    const char* name;
    bool current;
    std::optional<DomainError> failure;
    std::optional<DomainError> reloadFailure;
    std::optional<QString> toast;
    bool sent;
    bool reloads;
};

TEST_F(AccountCenterTest, KickOutcomes) {
    const AccountCenterKickRow rows[] = {
        {"removed", false, std::nullopt, std::nullopt, AccountStrings::kickSucceeded(), true, true},
        {"removed, reload fails", false, std::nullopt, DomainError::network(),
         AccountPresentation::userMessage(DomainError::network()), true, true},
        {"this computer", true, std::nullopt, std::nullopt, QStringLiteral("不能下线当前设备"), false, false},
        {"already gone", false, DomainError::business(3005, "设备不存在"), std::nullopt, QStringLiteral("设备不存在"),
         true, true},
        {"other refusal", false, DomainError::business(3099, "手机繁忙"), std::nullopt, QStringLiteral("电脑繁忙"),
         true, false},
        {"session changed", false, DomainError::sessionChanged(), std::nullopt, std::nullopt, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.calls.clear();
        account.kicked.clear();
        account.kickError = row.failure;
        account.deviceAnswers = {accountCenterList({"me", "d2"})};
        if (row.reloadFailure) {
            account.deviceAnswers.push_back(*row.reloadFailure);
        } else {
            account.deviceAnswers.push_back(accountCenterList({"me"}));
        }
        start();
        runTask(model->loadDevices());
        const Device target = accountCenterDevice(row.current ? "me" : "d2", row.current);
        model->requestKick(target);
        EXPECT_EQ(state().modal, row.current ? std::nullopt : std::optional(Center::Modal::confirmKick(target)));
        runTask(model->kick(target));
        EXPECT_EQ(state().toast, row.toast);
        EXPECT_EQ(account.kicked.size(), row.sent ? 1U : 0U);
        EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "listDevices"), row.reloads ? 2 : 1);
        EXPECT_FALSE(state().devices.kickingDeviceId);
        EXPECT_FALSE(state().devices.failed);
        EXPECT_FALSE(state().modal);
        model.reset();
        session.reset();
    }
}

TEST_F(AccountCenterTest, AFailedFirstLoadShowsTheFailureStateAndNoToast) {
    start();
    account.deviceAnswers = {DomainError::network(), accountCenterList({"me"})};
    runTask(model->loadDevices());
    EXPECT_TRUE(state().devices.failed);
    EXPECT_FALSE(state().toast);
    runTask(model->loadDevices());
    EXPECT_FALSE(state().devices.failed);
    EXPECT_EQ(state().devices.list, accountCenterList({"me"}));
}

// The list the removal's reload brings is the newest; a load that began
// before it and answers later does not put the removed device back.
TEST_F(AccountCenterTest, AnOlderLoadFinishingAfterTheReloadAppliesNothing) {
    start();
    account.deviceAnswers = {accountCenterList({"me", "d2"}), accountCenterList({"me"})};
    account.deviceDelays = {5s, 0s};
    auto older = test::launch(test::completion(model->loadDevices()));
    settle();
    runTask(model->kick(accountCenterDevice("d2")));
    EXPECT_EQ(state().devices.list, accountCenterList({"me"}));
    clock.advance(5s);
    settle();
    ASSERT_TRUE(older->done);
    EXPECT_EQ(state().devices.list, accountCenterList({"me"}));
    EXPECT_FALSE(state().devices.loading);
}

TEST_F(AccountCenterTest, ADeviceListOfAArrivingAfterBSignedInIsDropped) {
    start("uA");
    account.deviceAnswers = {accountCenterList({"a-me", "a-2"})};
    account.deviceDelays = {5s};
    auto load = test::launch(test::completion(model->loadDevices()));
    settle();
    signInAs("uB");
    clock.advance(5s);
    settle();
    ASSERT_TRUE(load->done);
    EXPECT_FALSE(state().devices.list);
    EXPECT_FALSE(state().devices.loading);
    EXPECT_FALSE(state().devices.failed);
}

// ---- e-mail binding and password change

struct AccountCenterBindRow {
    const char* name;
    QString email;
    QString password;
    QString confirm;
    QString code;
    std::optional<DomainError> backend;
    std::optional<QString> emailError;
    std::optional<QString> passwordError;
    std::optional<QString> codeError;
    std::optional<QString> notice;
    bool emailTaken = false;
    std::int64_t resendWait = 0;
};

TEST_F(AccountCenterTest, BindFailuresLandWhereTheyBelong) {
    const QString mail = QStringLiteral("a@example.com");
    const QString good = QStringLiteral("Passw0rd1");
    const AccountCenterBindRow rows[] = {
        {"no address", QStringLiteral("abc"), good, good, QStringLiteral("123456"), std::nullopt,
         QStringLiteral("邮箱格式不正确"), std::nullopt, std::nullopt, std::nullopt},
        {"weak password", mail, QStringLiteral("short"), QStringLiteral("short"), QStringLiteral("123456"),
         std::nullopt, std::nullopt, QStringLiteral("密码需 8-64 位"), std::nullopt, std::nullopt},
        {"repetition differs", mail, good, QStringLiteral("Passw0rd2"), QStringLiteral("123456"), std::nullopt,
         std::nullopt, QStringLiteral("两次输入的密码不一致"), std::nullopt, std::nullopt},
        {"code of spaces", mail, good, good, QStringLiteral("   "), std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"no code, no address", QString(), good, good, QString(), std::nullopt, QStringLiteral("请输入邮箱"),
         std::nullopt, QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"no code, bad address", QStringLiteral("abc"), good, good, QString(), std::nullopt,
         QStringLiteral("邮箱格式不正确"), std::nullopt, QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"no code, good address", mail, good, good, QString(), std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"server: code invalid", mail, good, good, QStringLiteral("123456"), DomainError::business(3012, "x"),
         std::nullopt, std::nullopt, AccountStrings::verificationCodeInvalid(), std::nullopt},
        {"server: address taken", mail, good, good, QStringLiteral("123456"), DomainError::business(3001, "x"),
         AccountStrings::emailAlreadyRegistered(), std::nullopt, std::nullopt, std::nullopt, true},
        {"server: other validation", mail, good, good, QStringLiteral("123456"), DomainError::validation("怪"),
         std::nullopt, std::nullopt, std::nullopt, AccountStrings::loginInvalidInput()},
        {"server: other code", mail, good, good, QStringLiteral("123456"), DomainError::business(3099, "手机已绑定"),
         std::nullopt, std::nullopt, std::nullopt, QStringLiteral("电脑已绑定")},
        {"session changed", mail, good, good, QStringLiteral("123456"), DomainError::sessionChanged(), std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"server: wait", mail, good, good, QStringLiteral("123456"), DomainError::rateLimited(45), std::nullopt,
         std::nullopt, std::nullopt, AccountPresentation::userMessage(DomainError::rateLimited(45)), false, 45},
        {"server: busy", mail, good, good, QStringLiteral("123456"), DomainError::rateLimited(), std::nullopt,
         std::nullopt, std::nullopt, AccountPresentation::userMessage(DomainError::rateLimited()), false, 0},
    };
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.bindAnswer = row.backend ? Answer<UserProfile>(*row.backend) : accountProfile("uA", "a@example.com");
        start();
        runTask(model->startBindEmail());
        ASSERT_TRUE(state().bind.codeRequired);
        model->setBindEmailText(row.email);
        model->setBindPassword(row.password);
        model->setBindConfirmPassword(row.confirm);
        model->setBindCode(row.code);
        runTask(model->submitBindEmail());
        const auto& f = state().bind;
        EXPECT_EQ(f.emailError, row.emailError);
        EXPECT_EQ(f.passwordError, row.passwordError);
        EXPECT_EQ(f.codeError, row.codeError);
        EXPECT_EQ(f.notice, row.notice);
        EXPECT_EQ(f.emailTaken, row.emailTaken);
        EXPECT_EQ(model->bindResendCountdown(clock.now()), row.resendWait);
        EXPECT_FALSE(f.isBinding);
        EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::BindEmail));
        model.reset();
        session.reset();
    }
}

TEST_F(AccountCenterTest, ACodeRequestWaitsItsResendInterval) {
    start();
    runTask(model->startBindEmail());
    model->setBindEmailText(QStringLiteral("a@example.com"));
    runTask(model->sendBindCode());
    EXPECT_TRUE(state().bind.codeSent);
    EXPECT_EQ(state().bind.notice, AccountStrings::codeSent());
    EXPECT_EQ(model->bindResendCountdown(clock.now()), 60);
    // Refused while the wait runs: nothing changes, not even the notice.
    clock.advance(59s);
    const auto before = state();
    runTask(model->sendBindCode());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(account.codeRequests.size(), 1U);
    clock.advance(1s);
    runTask(model->sendBindCode());
    EXPECT_EQ(account.codeRequests.size(), 2U);
    EXPECT_FALSE(state().bind.isSendingCode);
}

TEST_F(AccountCenterTest, ANewCodeClearsTheComplaintAboutTheOldOne) {
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    account.bindAnswer = Answer<UserProfile>(DomainError::business(3012, "x"));
    start();
    runTask(model->startBindEmail());
    model->setBindEmailText(QStringLiteral("a@example.com"));
    model->setBindPassword(QStringLiteral("Passw0rd1"));
    model->setBindConfirmPassword(QStringLiteral("Passw0rd1"));
    model->setBindCode(QStringLiteral("123456"));
    runTask(model->submitBindEmail());
    ASSERT_EQ(state().bind.codeError, AccountStrings::verificationCodeInvalid());
    // A refused request leaves the complaint; a sent code takes it away.
    model->setBindEmailText(QStringLiteral("abc"));
    runTask(model->sendBindCode());
    EXPECT_EQ(state().bind.codeError, AccountStrings::verificationCodeInvalid());
    model->setBindEmailText(QStringLiteral("a@example.com"));
    runTask(model->sendBindCode());
    EXPECT_TRUE(state().bind.codeSent);
    EXPECT_FALSE(state().bind.codeError);
    EXPECT_EQ(state().bind.code, QStringLiteral("123456"));
}

TEST_F(AccountCenterTest, PasswordFailuresLandWhereTheyBelong) {
    struct Row {
        const char* name;
        QString oldPassword;
        QString newPassword;
        std::optional<DomainError> backend;
        std::optional<QString> oldError;
        std::optional<QString> newError;
        std::optional<QString> notice;
        bool sent;
    };
    const Row rows[] = {
        {"no current password", QString(), QStringLiteral("Newpass12"), std::nullopt, QStringLiteral("请输入密码"),
         std::nullopt, std::nullopt, false},
        {"weak new password", QStringLiteral("Oldpass12"), QStringLiteral("weak"), std::nullopt, std::nullopt,
         QStringLiteral("密码需 8-64 位"), std::nullopt, false},
        {"wrong current password", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"),
         DomainError::business(3011, "x"), AccountStrings::changePasswordIncorrect(), std::nullopt, std::nullopt, true},
        {"no password yet", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"),
         DomainError::emailRequiredForLogout(), std::nullopt, std::nullopt, AccountStrings::passwordNotSetMessage(),
         true},
        {"network", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"), DomainError::network(), std::nullopt,
         std::nullopt, AccountPresentation::userMessage(DomainError::network()), true},
        {"session changed", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"), DomainError::sessionChanged(),
         std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.passwordChanges.clear();
        account.changePasswordError = row.backend;
        start();
        model->startChangePassword();
        model->setOldPassword(row.oldPassword);
        model->setNewPassword(row.newPassword);
        model->setConfirmNewPassword(row.newPassword);
        runTask(model->submitChangePassword());
        const auto& f = state().password;
        EXPECT_EQ(f.oldPasswordError, row.oldError);
        EXPECT_EQ(f.newPasswordError, row.newError);
        EXPECT_EQ(f.notice, row.notice);
        EXPECT_EQ(account.passwordChanges.size(), row.sent ? 1U : 0U);
        EXPECT_FALSE(f.isChanging);
        EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::ChangePassword));
        model.reset();
        session.reset();
    }
}

TEST_F(AccountCenterTest, ABusyFormRefusesARepeatAndSucceedsOnce) {
    start();
    account.bindDelay = 1s;
    account.bindAnswer = accountProfile("uA", "a@example.com");
    runTask(model->startBindEmail());
    model->setBindEmailText(QStringLiteral("a@example.com"));
    model->setBindPassword(QStringLiteral("Passw0rd1"));
    model->setBindConfirmPassword(QStringLiteral("Passw0rd1"));
    auto first = test::launch(test::completion(model->submitBindEmail()));
    settle();
    runTask(model->submitBindEmail());
    EXPECT_EQ(account.binds.size(), 1U);
    EXPECT_TRUE(state().bind.isBinding);
    clock.advance(1s);
    settle();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(state().toast, AccountStrings::bindSucceeded());
    EXPECT_FALSE(state().modal);
    EXPECT_TRUE(state().bind.password.isEmpty());
    EXPECT_EQ(state().bind.email, QStringLiteral("a@example.com"));
    EXPECT_TRUE(session->profile()->emailBound);
    model->requestLogout();
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::ConfirmLogout));
}

// Putting a form away empties its secrets, as closing the login window does;
// the address stays for the next try.
TEST_F(AccountCenterTest, DismissingAFormEmptiesItsSecrets) {
    start();
    runTask(model->startBindEmail());
    model->setBindEmailText(QStringLiteral("a@example.com"));
    model->setBindPassword(QStringLiteral("Passw0rd1"));
    model->setBindConfirmPassword(QStringLiteral("Passw0rd1"));
    model->setBindCode(QStringLiteral("123456"));
    model->dismissModal();
    EXPECT_FALSE(state().modal);
    EXPECT_EQ(state().bind.email, QStringLiteral("a@example.com"));
    EXPECT_TRUE(state().bind.password.isEmpty() && state().bind.confirmPassword.isEmpty() &&
                state().bind.code.isEmpty());

    model->startChangePassword();
    model->setOldPassword(QStringLiteral("Oldpass12"));
    model->setNewPassword(QStringLiteral("Newpass12"));
    model->dismissModal();
    EXPECT_TRUE(state().password.oldPassword.isEmpty() && state().password.newPassword.isEmpty());

    // Another dialog put away leaves the forms alone.
    model->setBindPassword(QStringLiteral("Passw0rd1"));
    model->requestDelete();
    model->dismissModal();
    EXPECT_EQ(state().bind.password, QStringLiteral("Passw0rd1"));
}

// Forms typed for A are gone once B signs in, and a binding A sent applies
// nothing to B: no toast, and B's profile is not replaced by A's.
TEST_F(AccountCenterTest, AFormTypedForAIsGoneWhenBSignsIn) {
    start("uA");
    account.bindDelay = 5s;
    account.bindAnswer = accountProfile("uA", "a@example.com");
    runTask(model->startBindEmail());
    model->setBindEmailText(QStringLiteral("a@example.com"));
    model->setBindPassword(QStringLiteral("Passw0rd1"));
    model->setBindConfirmPassword(QStringLiteral("Passw0rd1"));
    auto binding = test::launch(test::completion(model->submitBindEmail()));
    settle();
    model->setOldPassword(QStringLiteral("Oldpass12"));
    signInAs("uB");
    EXPECT_EQ(state().bind, Center::BindForm{});
    EXPECT_EQ(state().password, Center::PasswordForm{});
    EXPECT_FALSE(state().modal);
    clock.advance(5s);
    settle();
    ASSERT_TRUE(binding->done);
    EXPECT_FALSE(state().toast);
    EXPECT_EQ(state().bind, Center::BindForm{});
    EXPECT_EQ(session->profile()->uid, "uB");
    EXPECT_FALSE(session->profile()->emailBound);
}

TEST_F(AccountCenterTest, TheWaysOutToTheLoginWindow) {
    start("uA", "a@example.com");
    vpnUp = true;
    runTask(model->startBindEmail());
    model->loginWithTakenEmail();
    EXPECT_FALSE(state().modal);
    model->startChangePassword();
    model->forgotCurrentPassword();
    model->requestDelete();
    model->loginOtherAccount();
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::ConfirmDelete));
    EXPECT_EQ(logins, (std::vector<OpenedLogin>{{true, true, false}, {true, true, true}, {true, true, false}}));
}

// ---- channel code

struct AccountCenterChannelRow {
    const char* name;
    Answer<std::string> info;
    QString input;
    std::optional<Answer<std::string>> bound;  // none: no bind
    QString message;
    QString code;
    std::vector<std::string> calls;
};

TEST_F(AccountCenterTest, ChannelTexts) {
    const AccountCenterChannelRow rows[] = {
        {"bound already",
         std::string("KEEP1"),
         QString(),
         std::nullopt,
         QString(),
         QStringLiteral("KEEP1"),
         {"info:uA"}},
        {"read fails",
         DomainError::network(),
         QString(),
         std::nullopt,
         QStringLiteral("渠道信息读取失败，请重试"),
         QString(),
         {"info:uA"}},
        {"read overtaken", DomainError::sessionChanged(), QString(), std::nullopt, QString(), QString(), {"info:uA"}},
        {"nothing typed",
         std::string(),
         QStringLiteral(" \n\t "),
         std::string("X"),
         QStringLiteral("请输入渠道码"),
         QString(),
         {"info:uA"}},
        {"bound now",
         std::string(),
         QStringLiteral("  spring24\n"),
         std::string("SPRING24"),
         QStringLiteral("渠道绑定成功"),
         QStringLiteral("SPRING24"),
         {"info:uA", "bind:uA:spring24"}},
        {"bind refused",
         std::string(),
         QStringLiteral("nope"),
         DomainError::business(4001, "x"),
         QStringLiteral("绑定失败，请核对渠道码；已绑定渠道不能更改"),
         QString(),
         {"info:uA", "bind:uA:nope"}},
        {"bind overtaken",
         std::string(),
         QStringLiteral("nope"),
         DomainError::sessionChanged(),
         QString(),
         QString(),
         {"info:uA", "bind:uA:nope"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        channel->calls.clear();
        channel->info = row.info;
        start();
        EXPECT_FALSE(model->channelCanBind());
        runTask(model->channelPageAppeared());
        EXPECT_FALSE(state().channel.loading);
        if (row.bound) {
            channel->bound = *row.bound;
            model->setChannelInput(row.input);
            EXPECT_TRUE(model->channelCanBind());
            runTask(model->bindChannel());
            EXPECT_EQ(state().channel.input, row.input);
        }
        EXPECT_EQ(state().channel.message, row.message);
        EXPECT_EQ(state().channel.code, row.code);
        EXPECT_FALSE(state().channel.busy);
        EXPECT_EQ(channel->calls, row.calls);
        model->channelPageDisappeared();
        EXPECT_EQ(state().channel, Center::Channel{});
        model.reset();
        session.reset();
    }
}

TEST_F(AccountCenterTest, AChannelReadOfAnOlderAccountIsNeverShown) {
    start("uA");
    channel->info = std::string("OF-A");
    channel->delay = 5s;
    auto first = test::launch(test::completion(model->channelPageAppeared()));
    settle();
    ASSERT_TRUE(state().channel.loading);
    model->setChannelInput(QStringLiteral("typed for A"));
    channel->info = std::string("OF-B");
    signInAs("uB");
    // The card was reset, and a read for B started by itself.
    EXPECT_TRUE(state().channel.input.isEmpty());
    settle();
    EXPECT_EQ(channel->calls, (std::vector<std::string>{"info:uA", "info:uB"}));
    clock.advance(5s);
    settle();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(state().channel.code, QStringLiteral("OF-B"));
    EXPECT_TRUE(state().channel.message.isEmpty());
    EXPECT_FALSE(state().channel.loading);
}

TEST_F(AccountCenterTest, ABindDuringAReadCancelsTheRead) {
    start();
    channel->delay = 5s;
    channel->info = std::string("LATE");
    auto read = test::launch(test::completion(model->channelPageAppeared()));
    settle();
    ASSERT_TRUE(state().channel.loading);
    model->setChannelInput(QStringLiteral("c1"));
    channel->delay = 0s;
    runTask(model->bindChannel());
    EXPECT_EQ(state().channel.code, QStringLiteral("SPRING24"));
    EXPECT_FALSE(state().channel.loading);
    clock.advance(5s);
    settle();
    ASSERT_TRUE(read->done);
    EXPECT_EQ(state().channel.code, QStringLiteral("SPRING24"));
    EXPECT_EQ(state().channel.message, QStringLiteral("渠道绑定成功"));
}

}  // namespace
}  // namespace qiv
