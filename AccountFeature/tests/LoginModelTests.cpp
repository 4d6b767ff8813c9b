#include "AccountFeature/Login/LoginModel.h"
#include "AccountFeature/Presentation/AccountDisplayText.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountSessionFixture.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qiv {
namespace {

using namespace test;
using Model = LoginModel;
using Notice = LoginModel::Notice;
using Prompt = LoginModel::Prompt;

// What the backend or the session says, as the account feature shows it.
QString loginModelTestServerText(const DomainError& error) {
    return accountDisplayText(error.userMessage());
}

// A model over a session signed in to "u-current" (or in recovery), its
// sign-ins recorded; the model goes before the session.
class LoginModelTest : public AccountSessionTest {
protected:
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<Model> model;
    std::vector<std::pair<std::string, QString>> authenticated;

    void TearDown() override { close(); }

    void close() {
        model.reset();
        session.reset();
        authenticated.clear();
    }

    Model& open(Model::Context context = Model::SwitchAccount{true, false}) {
        close();
        if (std::holds_alternative<Model::Recovery>(context)) {
            auth.pending = std::get<Model::Recovery>(context).reason;
            session = makeSession();
            runTask(session->start());
        } else {
            session = signedInSession("u-current");
        }
        model = std::make_unique<Model>(context, session->services(), *session);
        model->onAuthenticated = [this](const UserProfile& profile, const QString& text) {
            authenticated.emplace_back(profile.uid, text);
        };
        return *model;
    }

    Model& openFilledLogin(Model::Context context = Model::SwitchAccount{true, false}) {
        Model& m = open(context);
        m.setEmail(QStringLiteral("a@example.com"));
        m.setPassword(QStringLiteral("Secret123"));
        m.setAgreementAccepted(true);
        return m;
    }

    Model& openFilledReset(Model::Context context = Model::SwitchAccount{true, false}) {
        Model& m = open(context);
        m.startReset();
        m.setEmail(QStringLiteral("a@example.com"));
        m.setCode(QStringLiteral("123456"));
        m.setNewPassword(QStringLiteral("NewPass123"));
        m.setConfirmPassword(QStringLiteral("NewPass123"));
        return m;
    }

    bool sessionBanned() const { return std::holds_alternative<AccountSession::Banned>(session->state().phase); }
};

// Every row of the login's mapping, by the failure the session gives back.
TEST_F(LoginModelTest, LoginFailuresLandWhereTheTableSays) {
    const DomainError rateLimited = DomainError::rateLimited(30, "login");
    const struct {
        const char* name;
        DomainError failure;
        std::optional<QString> emailError = {};
        std::optional<QString> passwordError = {};
        std::optional<Notice> notice = {};
        std::int64_t wait = 0;
        bool passwordEmptied = false;
        bool banned = false;
        bool upgrade = false;
    } rows[] = {
        {"e-mail problem", DomainError::validation("邮箱格式不正确"), "邮箱格式不正确", {}, {}},
        {"password problem", DomainError::validation("密码过长"), {}, "密码过长", {}},
        {"other validation", DomainError::validation("服务器不认这个输入"), {}, "输入内容不正确", {}},
        {"rate limit with a wait", rateLimited, {}, loginModelTestServerText(rateLimited), {}, 30},
        {"rate limit without a wait",
         DomainError::rateLimited(0),
         {},
         loginModelTestServerText(DomainError::rateLimited(0)),
         {}},
        {"device limit keeps the password", DomainError::business(3004, "x"), {}, "登录设备数已达上限", {}},
        {"bad credentials empty the password", DomainError::business(3002, "x"), {}, "邮箱或密码错误", {}, 0, true},
        {"other business, 手机 as 电脑", DomainError::business(3999, "这台手机不能登录"), {}, "这台电脑不能登录", {}},
        {"network in the notice", DomainError::network(), {}, {}, Notice{"网络连接失败，请检查网络后重试", true}},
        {"banned goes to the session", DomainError::accountBanned(), {}, {}, {}, 0, false, true},
        {"upgrade goes to the session", DomainError::upgradeRequired(), {}, {}, {}, 0, false, false, true},
        {"session changed is silent", DomainError::sessionChanged(), {}, {}, {}},
        {"device already registered", DomainError::deviceAlreadyRegistered(), {}, "该设备已有账号，请使用邮箱登录", {}},
        {"deletion, device used elsewhere",
         DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::DeviceAlreadyRegistered),
         {},
         "这台电脑正被其他账号使用，账号未删除",
         {}},
        {"configuration text unchanged",
         DomainError::vpnConfigurationFailed("手机上的配置失败"),
         {},
         "手机上的配置失败",
         {}},
        {"unknown", DomainError::unknown("boom"), {}, "操作失败，请稍后重试", {}},
        {"device revoked", DomainError::deviceRevoked(), {}, "本机已下线（账号可能已在其他设备登录），请重新登录", {}},
        {"identity unreadable",
         DomainError::deviceIdentityUnavailable(),
         {},
         "暂时无法读取本机设备身份，请稍后重试",
         {}},
        {"every other failure", DomainError::server(500, "手机服务忙"), {}, "电脑服务忙", {}},
    };
    for (const auto& row : rows) {
        auth.loginAnswer = row.failure;
        Model& m = openFilledLogin();
        const Date start = clock.now();
        runTask(m.submit(false, false));
        const auto& s = m.state();
        EXPECT_EQ(auth.logins.size(), 1u) << row.name;
        EXPECT_EQ(s.emailError, row.emailError) << row.name;
        EXPECT_EQ(s.passwordError, row.passwordError) << row.name;
        EXPECT_EQ(s.notice, row.notice) << row.name;
        EXPECT_EQ(m.retryCountdown(start), row.wait) << row.name;
        EXPECT_EQ(s.password.isEmpty(), row.passwordEmptied) << row.name;
        EXPECT_EQ(s.email, QStringLiteral("a@example.com")) << row.name;
        EXPECT_TRUE(s.agreementAccepted) << row.name;
        EXPECT_FALSE(s.isSubmitting) << row.name;
        EXPECT_EQ(sessionBanned(), row.banned) << row.name;
        EXPECT_EQ(session->state().upgradeRequired, row.upgrade) << row.name;
        EXPECT_TRUE(authenticated.empty()) << row.name;
        auth.logins.clear();
    }
}

TEST_F(LoginModelTest, LocalChecksOfTheLoginSendNothing) {
    const struct {
        const char* name;
        QString email;
        QString password;
        std::optional<QString> emailError = {};
        std::optional<QString> passwordError = {};
    } rows[] = {
        {"no at sign", "no-at-sign", "Secret123", "邮箱格式不正确", {}},
        {"65 characters", "a@example.com", QString(65, QLatin1Char('x')), {}, "密码过长"},
        // Only emptiness holds the button back: the local check finds the rest.
        {"one space", "a@example.com", " ", {}, {}},
    };
    for (const auto& row : rows) {
        Model& m = openFilledLogin();
        m.setEmail(row.email);
        m.setPassword(row.password);
        runTask(m.submit(false, false));
        EXPECT_EQ(m.state().emailError, row.emailError) << row.name;
        EXPECT_EQ(m.state().passwordError, row.passwordError) << row.name;
        EXPECT_EQ(auth.logins.size(), row.emailError || row.passwordError ? 0u : 1u) << row.name;
        auth.logins.clear();
    }
    // An address of spaces only keeps the button disabled: nothing happens.
    Model& m = openFilledLogin();
    m.setEmail(QStringLiteral("   "));
    EXPECT_FALSE(m.canSubmit(clock.now()));
    runTask(m.submit(false, false));
    EXPECT_EQ(m.state().emailError, std::nullopt);
    EXPECT_TRUE(auth.logins.empty());
}

TEST_F(LoginModelTest, ResetCodeFailuresLandWhereTheTableSays) {
    const DomainError rateLimited = DomainError::rateLimited(45);
    const struct {
        const char* name;
        DomainError failure;
        std::optional<QString> emailError = {};
        std::optional<Notice> notice = {};
        std::int64_t resendWait = 0;
        bool banned = false;
        bool upgrade = false;
    } rows[] = {
        {"e-mail problem", DomainError::validation("邮箱格式不正确"), "邮箱格式不正确", {}},
        {"other validation, as sent", DomainError::validation("手机号格式不对"), {}, Notice{"电脑号格式不对", true}},
        {"rate limit sets the resend wait", rateLimited, {}, Notice{loginModelTestServerText(rateLimited), true}, 45},
        {"rate limit without a wait",
         DomainError::rateLimited(),
         {},
         Notice{loginModelTestServerText(DomainError::rateLimited()), true}},
        {"banned goes to the session", DomainError::accountBanned(), {}, {}, 0, true},
        {"upgrade goes to the session", DomainError::upgradeRequired(), {}, {}, 0, false, true},
        {"deletion, device used elsewhere",
         DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::DeviceAlreadyRegistered),
         {},
         Notice{"这台电脑正被其他账号使用，账号未删除", true}},
        {"configuration text unchanged", DomainError::vpnConfigurationFailed("手机配置"), {}, Notice{"手机配置", true}},
        {"unknown", DomainError::unknown("boom"), {}, Notice{"操作失败，请稍后重试", true}},
        {"session changed shows the generic text",
         DomainError::sessionChanged(),
         {},
         Notice{"操作失败，请稍后重试", true}},
        {"device revoked",
         DomainError::deviceRevoked(),
         {},
         Notice{"本机已下线（账号可能已在其他设备登录），请重新登录", true}},
        {"identity unreadable",
         DomainError::deviceIdentityUnavailable(),
         {},
         Notice{"暂时无法读取本机设备身份，请稍后重试", true}},
        {"network, its own message",
         DomainError::network(),
         {},
         Notice{loginModelTestServerText(DomainError::network()), true}},
        {"server account error", DomainError::business(3999, "手机不行"), {}, Notice{"电脑不行", true}},
    };
    for (const auto& row : rows) {
        auth.resetRequestError = row.failure;
        Model& m = open();
        m.startReset();
        m.setEmail(QStringLiteral("a@example.com"));
        const Date start = clock.now();
        runTask(m.sendResetCode());
        const auto& s = m.state();
        EXPECT_EQ(auth.resetRequests.size(), 1u) << row.name;
        EXPECT_EQ(s.emailError, row.emailError) << row.name;
        EXPECT_EQ(s.notice, row.notice) << row.name;
        EXPECT_EQ(m.resendCountdown(start), row.resendWait) << row.name;
        EXPECT_EQ(m.retryCountdown(start), 0) << row.name;
        EXPECT_FALSE(s.isSendingCode) << row.name;
        EXPECT_FALSE(s.codeSent) << row.name;
        EXPECT_EQ(sessionBanned(), row.banned) << row.name;
        EXPECT_EQ(session->state().upgradeRequired, row.upgrade) << row.name;
        auth.resetRequests.clear();
    }
    // The use case's own check: an empty address is refused without a request.
    auth.resetRequestError.reset();
    Model& m = open();
    m.startReset();
    runTask(m.sendResetCode());
    EXPECT_EQ(m.state().emailError, QStringLiteral("请输入邮箱"));
    EXPECT_EQ(m.state().notice, std::nullopt);
    EXPECT_TRUE(auth.resetRequests.empty());
}

TEST_F(LoginModelTest, ResetConfirmationFailuresLandWhereTheTableSays) {
    const DomainError rateLimited = DomainError::rateLimited(30);
    const DomainError vpnNotDown = DomainError::vpnConfigurationFailed("VPN 尚未完全断开，账号未切换。请稍后重试");
    const struct {
        const char* name;
        std::optional<DomainError> failure = {};  // none: a local check fails
        std::function<void(Model&)> edit = {};
        std::optional<QString> emailError = {};
        std::optional<QString> codeError = {};
        std::optional<QString> newPasswordError = {};
        std::optional<Notice> notice = {};
        std::int64_t wait = 0;
        bool banned = false;
        bool upgrade = false;
        bool beforeTheSignIn = false;  // the preparation fails, nothing is sent
    } rows[] = {
        {"local: address", {}, [](Model& m) { m.setEmail("a@"); }, "邮箱格式不正确"},
        {"local: five digits", {}, [](Model& m) { m.setCode("12345"); }, {}, "验证码错误或已失效"},
        // The code is checked before the password: only its error shows.
        {"local: a letter in the code, weak password",
         {},
         [](Model& m) {
             m.setCode("12a456");
             m.setNewPassword("abc");
             m.setConfirmPassword("abc");
         },
         {},
         "验证码错误或已失效"},
        {"local: seven characters",
         {},
         [](Model& m) {
             m.setNewPassword("abc1234");
             m.setConfirmPassword("abc1234");
         },
         {},
         {},
         "密码需 8-64 位"},
        {"local: repetition differs",
         {},
         [](Model& m) { m.setConfirmPassword("NewPass124"); },
         {},
         {},
         "两次输入的密码不一致"},
        {"server: address", DomainError::validation("邮箱过长"), {}, "邮箱过长"},
        {"server: code", DomainError::validation("验证码错误或已失效"), {}, {}, "验证码错误或已失效"},
        {"server: password",
         DomainError::validation("密码需同时包含英文字母和数字"),
         {},
         {},
         {},
         "密码需同时包含英文字母和数字"},
        {"server: other validation", DomainError::validation("不认识"), {}, {}, {}, {}, Notice{"输入内容不正确", true}},
        {"rate limit sets the shared wait",
         rateLimited,
         {},
         {},
         {},
         {},
         Notice{loginModelTestServerText(rateLimited), true},
         30},
        {"invalid code", DomainError::business(3012, "x"), {}, {}, "验证码无效或已过期"},
        {"network", DomainError::network(), {}, {}, {}, {}, Notice{"网络连接失败，请检查网络后重试", true}},
        {"banned goes to the session", DomainError::accountBanned(), {}, {}, {}, {}, {}, 0, true},
        {"upgrade goes to the session", DomainError::upgradeRequired(), {}, {}, {}, {}, {}, 0, false, true},
        {"session changed is silent", DomainError::sessionChanged(), {}},
        {"deletion, device used elsewhere",
         DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::DeviceAlreadyRegistered),
         {},
         {},
         {},
         {},
         Notice{"这台电脑正被其他账号使用，账号未删除", true}},
        {"tunnel not down, text unchanged",
         vpnNotDown,
         {},
         {},
         {},
         {},
         Notice{"VPN 尚未完全断开，账号未切换。请稍后重试", true},
         0,
         false,
         false,
         true},
        {"unknown", DomainError::unknown("boom"), {}, {}, {}, {}, Notice{"操作失败，请稍后重试", true}},
        {"device revoked",
         DomainError::deviceRevoked(),
         {},
         {},
         {},
         {},
         Notice{"本机已下线（账号可能已在其他设备登录），请重新登录", true}},
        {"identity unreadable",
         DomainError::deviceIdentityUnavailable(),
         {},
         {},
         {},
         {},
         Notice{"暂时无法读取本机设备身份，请稍后重试", true}},
        {"other server account error",
         DomainError::business(3999, "手机不行"),
         {},
         {},
         {},
         {},
         Notice{"电脑不行", true}},
    };
    for (const auto& row : rows) {
        preparation->failure.reset();
        if (row.beforeTheSignIn) {
            preparation->failure = row.failure;
        } else if (row.failure) {
            auth.resetAnswer = *row.failure;
        }
        Model& m = openFilledReset();
        if (row.edit) row.edit(m);
        const Date start = clock.now();
        runTask(m.confirmReset());
        const auto& s = m.state();
        const bool sent = row.failure && !row.beforeTheSignIn;
        EXPECT_EQ(auth.resetConfirmations.size(), sent ? 1u : 0u) << row.name;
        EXPECT_EQ(s.emailError, row.emailError) << row.name;
        EXPECT_EQ(s.codeError, row.codeError) << row.name;
        EXPECT_EQ(s.newPasswordError, row.newPasswordError) << row.name;
        EXPECT_EQ(s.notice, row.notice) << row.name;
        EXPECT_EQ(m.retryCountdown(start), row.wait) << row.name;
        EXPECT_EQ(sessionBanned(), row.banned) << row.name;
        EXPECT_EQ(session->state().upgradeRequired, row.upgrade) << row.name;
        // Whatever failed, what was typed stays and the form stays.
        EXPECT_FALSE(s.code.isEmpty() || s.newPassword.isEmpty() || s.confirmPassword.isEmpty()) << row.name;
        EXPECT_EQ(s.mode, Model::Mode::ResetPassword) << row.name;
        EXPECT_FALSE(s.isSubmitting) << row.name;
        EXPECT_TRUE(authenticated.empty()) << row.name;
        auth.resetConfirmations.clear();
    }
}

TEST_F(LoginModelTest, CountdownsRoundUpToWholeSeconds) {
    auth.loginAnswer = DomainError::rateLimited(10);
    Model& m = openFilledLogin();
    const Date start = clock.now();
    runTask(m.submit(false, false));
    const Date end = start + std::chrono::seconds(10);
    const struct {
        std::chrono::milliseconds left;
        std::int64_t shown;
    } rows[] = {{2500ms, 3}, {3010ms, 4}, {3000ms, 3}, {200ms, 1}, {0ms, 0}, {-1000ms, 0}, {10000ms, 10}};
    for (const auto& row : rows) {
        EXPECT_EQ(m.retryCountdown(end - row.left), row.shown) << row.left.count() << " ms left";
        EXPECT_EQ(m.canSubmit(end - row.left), row.shown == 0) << row.left.count() << " ms left";
    }
    // No wait set: nothing to count.
    EXPECT_EQ(m.resendCountdown(start), 0);
}

// The server's wait holds both forms back; the login's title counts it down.
TEST_F(LoginModelTest, TheServersWaitIsSharedByBothForms) {
    auth.loginAnswer = DomainError::rateLimited(30);
    Model& m = openFilledLogin(Model::SwitchAccount{true, false});
    runTask(m.submit(false, false));
    EXPECT_EQ(m.submitTitle(clock.now()), QStringLiteral("登录（30）"));
    m.update(Model::Recovery{SessionRecoveryReason::SignedInElsewhere, {}});
    EXPECT_EQ(m.submitTitle(clock.now()), QStringLiteral("邮箱登录（30）"));
    m.update(Model::SwitchAccount{true, false});

    m.startReset();
    m.setCode(QStringLiteral("123456"));
    m.setNewPassword(QStringLiteral("NewPass123"));
    m.setConfirmPassword(QStringLiteral("NewPass123"));
    EXPECT_FALSE(m.canSubmit(clock.now()));
    EXPECT_EQ(m.submitTitle(clock.now()), QStringLiteral("重置并登录"));
    runTask(m.confirmReset());
    EXPECT_TRUE(auth.resetConfirmations.empty());

    clock.advance(29s);
    EXPECT_EQ(m.retryCountdown(clock.now()), 1);
    clock.advance(1s);
    EXPECT_TRUE(m.canSubmit(clock.now()));
    runTask(m.confirmReset());
    EXPECT_EQ(auth.resetConfirmations.size(), 1u);
    EXPECT_EQ(authenticated, (std::vector<std::pair<std::string, QString>>{{"u-reset", "密码已重置，已登录"}}));
}

TEST_F(LoginModelTest, TheResendWaitFollowsTheConfiguredInterval) {
    const char* key = AppConfig::Key::verificationCodeResendIntervalSec;
    const struct {
        std::optional<std::int64_t> configured;
        std::int64_t wait;
    } rows[] = {{5, 30}, {45, 45}, {3600, 300}, {std::nullopt, 60}};
    for (const auto& row : rows) {
        AppConfig held = AppConfig::defaults();
        if (row.configured) {
            held.items[key] = ConfigValue::fromInt(*row.configured);
        } else {
            held.items.erase(key);
        }
        config.held = held;
        Model& m = open();
        m.startReset();
        m.setEmail(QStringLiteral("a@example.com"));
        EXPECT_EQ(m.sendCodeTitle(clock.now()), QStringLiteral("发送验证码"));
        runTask(m.sendResetCode());
        const std::string name = row.configured ? std::to_string(*row.configured) : "absent";
        EXPECT_EQ(m.state().notice, (Notice{"如果该邮箱已绑定账号，验证码已发送", false})) << name;
        EXPECT_EQ(m.resendCountdown(clock.now()), row.wait) << name;
        EXPECT_EQ(m.sendCodeTitle(clock.now()), AccountStrings::resetResendCountdown(row.wait)) << name;
        // Asking again during the wait sends nothing.
        clock.advance(std::chrono::seconds(row.wait - 1));
        runTask(m.sendResetCode());
        EXPECT_EQ(auth.resetRequests.size(), 1u) << name;
        EXPECT_EQ(m.sendCodeTitle(clock.now()), QStringLiteral("重新发送（1）")) << name;
        clock.advance(1s);
        EXPECT_EQ(m.sendCodeTitle(clock.now()), QStringLiteral("重新发送验证码")) << name;
        runTask(m.sendResetCode());
        EXPECT_EQ(auth.resetRequests.size(), 2u) << name;
        auth.resetRequests.clear();
    }
}

// The request reads the fields when the session runs it (after bringing the
// tunnel down); a success empties every secret field, edited or not.
TEST_F(LoginModelTest, ASignInReadsTheFieldsLateAndEmptiesTheSecretsAfter) {
    for (const bool reset : {false, true}) {
        Model& m = reset ? openFilledReset() : openFilledLogin();
        m.setPasswordVisible(true);
        preparation->delay = 5s;
        auto running = launch(completion(reset ? m.confirmReset() : m.submit(false, false)));
        settle();
        ASSERT_TRUE(m.state().isSubmitting);
        EXPECT_FALSE(m.canSubmit(clock.now()));
        m.setEmail(QStringLiteral("b@example.com"));
        m.setPassword(QStringLiteral("Typed123"));
        m.setCode(QStringLiteral("654321"));
        m.setNewPassword(QStringLiteral("Later1234"));
        m.setConfirmPassword(QStringLiteral("Later1234"));
        clock.advance(5s);
        settle();
        ASSERT_TRUE(running->done);
        preparation->delay = 0s;

        const auto& s = m.state();
        if (reset) {
            ASSERT_EQ(auth.resetConfirmations.size(), 1u);
            EXPECT_EQ(auth.resetConfirmations[0][0], "b@example.com");
            EXPECT_TRUE(auth.resetConfirmations[0][1] == "654321" && auth.resetConfirmations[0][2] == "Later1234");
            EXPECT_EQ(s.mode, Model::Mode::ResetPassword);
        } else {
            ASSERT_EQ(auth.logins.size(), 1u);
            EXPECT_EQ(auth.logins[0].first, "b@example.com");
            EXPECT_TRUE(auth.logins[0].second == "Typed123");
        }
        EXPECT_TRUE(s.password.isEmpty() && s.code.isEmpty() && s.newPassword.isEmpty() && s.confirmPassword.isEmpty());
        EXPECT_FALSE(s.passwordVisible);
        EXPECT_FALSE(s.isSubmitting);
        EXPECT_EQ(s.email, QStringLiteral("b@example.com"));
        EXPECT_EQ(authenticated, (std::vector<std::pair<std::string, QString>>{
                                     reset ? std::pair<std::string, QString>{"u-reset", "密码已重置，已登录"}
                                           : std::pair<std::string, QString>{"u-mail", "登录成功"}}));
        EXPECT_EQ(session->profile()->uid, reset ? "u-reset" : "u-mail");
        auth.logins.clear();
        auth.resetConfirmations.clear();
    }
}

// The prompts of one login attempt, each confirmed through the prompt's own
// button, by context.
TEST_F(LoginModelTest, PromptsBeforeTheLogin) {
    const QString warning = AccountStrings::switchAccountWarning();
    const QString vpn = QStringLiteral("登录其他账号将断开当前 VPN 连接。");
    const struct {
        const char* name;
        Model::Context context;
        std::optional<QString> switchBody = {};
    } rows[] = {
        {"bound, no VPN", Model::SwitchAccount{true, false}, {}},
        {"unbound, no VPN", Model::SwitchAccount{false, false}, warning},
        {"bound, VPN", Model::SwitchAccount{true, true}, vpn},
        // The warning directly followed by the VPN line.
        {"unbound, VPN", Model::SwitchAccount{false, true}, warning + vpn},
        {"recovery asks no switch", Model::Recovery{SessionRecoveryReason::DeviceRevoked, {}}, {}},
    };
    for (const auto& row : rows) {
        Model& m = openFilledLogin(row.context);
        m.setAgreementAccepted(false);
        runTask(m.submit(false, false));
        EXPECT_EQ(m.state().prompt, (Prompt{.kind = Prompt::Kind::AgreementRequired})) << row.name;
        EXPECT_TRUE(auth.logins.empty()) << row.name;

        runTask(m.confirmPrompt());
        EXPECT_TRUE(m.state().agreementAccepted) << row.name;
        EXPECT_EQ(m.switchAccountConfirmBody(), row.switchBody) << row.name;
        if (row.switchBody) {
            EXPECT_EQ(m.state().prompt, (Prompt{.kind = Prompt::Kind::SwitchAccount, .body = *row.switchBody}))
                << row.name;
            EXPECT_TRUE(auth.logins.empty()) << row.name;
            runTask(m.confirmPrompt());
        }
        EXPECT_EQ(m.state().prompt, std::nullopt) << row.name;
        EXPECT_EQ(auth.logins.size(), 1u) << row.name;
        EXPECT_EQ(authenticated.size(), 1u) << row.name;
        auth.logins.clear();
    }

    // Dismissing abandons the attempt.
    Model& m = openFilledLogin(Model::SwitchAccount{false, true});
    runTask(m.submit(false, false));
    ASSERT_TRUE(m.state().prompt);
    m.dismissPrompt();
    EXPECT_EQ(m.state().prompt, std::nullopt);
    EXPECT_TRUE(auth.logins.empty());
}

// The reset signs another account in just like the login: in the
// switch-account context it asks the same question first.
TEST_F(LoginModelTest, TheResetAsksTheSwitchQuestionFirst) {
    const QString body = AccountStrings::switchAccountWarning() + AccountStrings::a10BodyVpnConnected();
    const struct {
        const char* name;
        Model::Context context;
        std::optional<QString> switchBody = {};
    } rows[] = {
        {"unbound, VPN", Model::SwitchAccount{false, true}, body},
        {"bound, VPN", Model::SwitchAccount{true, true}, AccountStrings::a10BodyVpnConnected()},
        {"bound, no VPN", Model::SwitchAccount{true, false}, {}},
        {"recovery", Model::Recovery{SessionRecoveryReason::SignedOut, {}}, {}},
    };
    for (const auto& row : rows) {
        Model& m = openFilledReset(row.context);
        runTask(m.confirmReset());
        if (row.switchBody) {
            EXPECT_EQ(m.state().prompt,
                      (Prompt{.kind = Prompt::Kind::SwitchAccount, .body = *row.switchBody, .confirmsReset = true}))
                << row.name;
            EXPECT_TRUE(auth.resetConfirmations.empty()) << row.name;
            EXPECT_FALSE(m.state().isSubmitting) << row.name;
            runTask(m.confirmPrompt());
        }
        EXPECT_EQ(m.state().prompt, std::nullopt) << row.name;
        EXPECT_EQ(auth.resetConfirmations.size(), 1u) << row.name;
        EXPECT_EQ(authenticated, (std::vector<std::pair<std::string, QString>>{{"u-reset", "密码已重置，已登录"}}))
            << row.name;
        auth.resetConfirmations.clear();
    }
}

TEST_F(LoginModelTest, TextsAndFlagsByContextAndMode) {
    using Mode = Model::Mode;
    const QString welcome = QStringLiteral("欢迎使用 Qiv 浏览器");
    const QString resetSubtitle = QStringLiteral("向绑定的邮箱发送验证码，验证后设置新密码并登录");
    const QString footnote = QStringLiteral("登录后，超出该账号设备上限时，最久没用的设备将自动下线");
    const struct {
        const char* name;
        Model::Context context;
        Mode mode;
        QString title;
        QString subtitle;
        QString submitTitle;
        std::optional<QString> submitHint = {};
        std::optional<QString> warning = {};
        std::optional<QString> footnote = {};
        std::optional<QString> deletionNotice = {};
        bool showsContinue;
        bool dismissible;
    } rows[] = {
        {"switch, bound",
         Model::SwitchAccount{true, true},
         Mode::Login,
         welcome,
         AccountStrings::loginSwitchSubtitle(),
         "登录",
         {},
         {},
         footnote,
         {},
         false,
         true},
        {"switch, unbound",
         Model::SwitchAccount{false, false},
         Mode::Login,
         welcome,
         AccountStrings::loginSwitchSubtitle(),
         "登录",
         {},
         AccountStrings::switchAccountWarning(),
         footnote,
         {},
         false,
         true},
        {"switch, unbound, reset",
         Model::SwitchAccount{false, false},
         Mode::ResetPassword,
         "重置密码",
         resetSubtitle,
         "重置并登录",
         {},
         {},
         footnote,
         {},
         false,
         true},
        {"revoked",
         Model::Recovery{SessionRecoveryReason::DeviceRevoked, {}},
         Mode::Login,
         "本机已下线",
         AccountStrings::recoverySubtitle(SessionRecoveryReason::DeviceRevoked),
         "邮箱登录",
         "登录后可能让其他设备下线",
         {},
         {},
         {},
         true,
         false},
        {"revoked, reset",
         Model::Recovery{SessionRecoveryReason::DeviceRevoked, {}},
         Mode::ResetPassword,
         "本机已下线",
         resetSubtitle,
         "重置并登录",
         {},
         {},
         {},
         {},
         false,
         false},
        {"deleted, unconfirmed",
         Model::Recovery{SessionRecoveryReason::AccountDeleted, AccountDeletionNotice::Unconfirmed},
         Mode::Login,
         "账号已删除",
         AccountStrings::recoverySubtitle(SessionRecoveryReason::AccountDeleted),
         "登录",
         {},
         {},
         {},
         "暂时无法确认账号是否已删除",
         true,
         false},
        {"signed out, not completed",
         Model::Recovery{SessionRecoveryReason::SignedOut, AccountDeletionNotice::NotCompleted},
         Mode::ResetPassword,
         "已退出登录",
         resetSubtitle,
         "重置并登录",
         {},
         {},
         {},
         "账号删除未生效，账号仍然保留",
         false,
         false},
    };
    for (const auto& row : rows) {
        Model& m = open(row.context);
        if (row.mode == Mode::ResetPassword) m.startReset();
        EXPECT_EQ(m.title(), row.title) << row.name;
        EXPECT_EQ(m.subtitle(), row.subtitle) << row.name;
        EXPECT_EQ(m.submitTitle(), row.submitTitle) << row.name;
        EXPECT_EQ(m.submitHint(), row.submitHint) << row.name;
        EXPECT_EQ(m.warning(), row.warning) << row.name;
        EXPECT_EQ(m.footnote(), row.footnote) << row.name;
        EXPECT_EQ(m.deletionNotice(), row.deletionNotice) << row.name;
        EXPECT_EQ(m.showsContinueWithNewAccount(), row.showsContinue) << row.name;
        EXPECT_EQ(m.isDismissible(), row.dismissible) << row.name;
        EXPECT_FALSE(m.canSubmit(clock.now())) << row.name;
    }
}

TEST_F(LoginModelTest, AFieldsErrorGoesWithADifferentTextOnly) {
    auth.loginAnswer = DomainError::validation("邮箱格式不正确");
    Model& m = openFilledLogin();
    int changes = 0;
    QObject::connect(&m, &Model::changed, [&] { ++changes; });
    runTask(m.submit(false, false));
    ASSERT_EQ(m.state().emailError, QStringLiteral("邮箱格式不正确"));
    changes = 0;
    m.setEmail(QStringLiteral("a@example.com"));
    EXPECT_EQ(m.state().emailError, QStringLiteral("邮箱格式不正确"));
    EXPECT_EQ(changes, 0);
    m.setEmail(QStringLiteral("a@example.co"));
    EXPECT_EQ(m.state().emailError, std::nullopt);
    EXPECT_EQ(changes, 1);
}

// clearSecrets empties through the field rule: an error under a field that
// was already empty stays, the others go with their text.
TEST_F(LoginModelTest, ClearingSecretsGoesThroughTheFieldRule) {
    Model& m = openFilledReset();
    preparation->delay = 5s;
    auto running = launch(completion(m.confirmReset()));
    settle();
    // Emptied while the request waits for the tunnel: the request reads it then.
    m.setCode(QString());
    clock.advance(5s);
    settle();
    ASSERT_TRUE(running->done);
    preparation->delay = 0s;
    ASSERT_EQ(m.state().codeError, QStringLiteral("验证码错误或已失效"));
    EXPECT_TRUE(auth.resetConfirmations.empty());
    m.setNewPassword(QStringLiteral("NewPass123"));  // the same text
    m.setPasswordVisible(true);
    m.clearSecrets();
    const auto& s = m.state();
    EXPECT_EQ(s.codeError, QStringLiteral("验证码错误或已失效")) << "the code was empty already";
    EXPECT_TRUE(s.password.isEmpty() && s.code.isEmpty() && s.newPassword.isEmpty() && s.confirmPassword.isEmpty());
    EXPECT_FALSE(s.passwordVisible);
    EXPECT_EQ(s.email, QStringLiteral("a@example.com"));

    // An error under a filled field goes with its text.
    auth.resetAnswer = DomainError::validation("两次输入的密码不一致");
    m.setCode(QStringLiteral("123456"));
    m.setNewPassword(QStringLiteral("NewPass123"));
    m.setConfirmPassword(QStringLiteral("NewPass123"));
    runTask(m.confirmReset());
    ASSERT_EQ(m.state().newPasswordError, QStringLiteral("两次输入的密码不一致"));
    m.setConfirmPassword(QStringLiteral("NewPass123"));
    ASSERT_EQ(m.state().newPasswordError, QStringLiteral("两次输入的密码不一致")) << "the same text keeps it";
    m.clearSecrets();
    EXPECT_EQ(m.state().newPasswordError, std::nullopt);
}

TEST_F(LoginModelTest, ContinueWithANewAccountFromRecovery) {
    Model& m = open(Model::Recovery{SessionRecoveryReason::SignedOut, {}});
    m.startReset();
    m.requestContinueWithNewAccount();
    EXPECT_EQ(m.state().prompt, std::nullopt) << "only the login form offers it";
    m.backToLogin();
    m.requestContinueWithNewAccount();
    ASSERT_EQ(m.state().prompt, (Prompt{.kind = Prompt::Kind::ContinueWithNewAccount}));

    auth.signIns = {DomainError::business(3003, "这台手机暂未开放注册")};
    runTask(m.confirmPrompt());
    EXPECT_EQ(m.state().prompt, std::nullopt);
    EXPECT_EQ(m.state().notice, (Notice{"这台电脑暂未开放注册", true}));
    EXPECT_TRUE(authenticated.empty());

    m.setPassword(QStringLiteral("Typed123"));
    auth.signIns = {AuthOutcome{accountProfile("u-new"), true}};
    m.requestContinueWithNewAccount();
    runTask(m.confirmPrompt());
    EXPECT_EQ(m.state().notice, std::nullopt);
    EXPECT_TRUE(m.state().password.isEmpty());
    EXPECT_EQ(authenticated, (std::vector<std::pair<std::string, QString>>{{"u-new", "登录成功"}}));

    // The switch-account context never offers it.
    Model& other = open(Model::SwitchAccount{false, true});
    other.requestContinueWithNewAccount();
    EXPECT_EQ(other.state().prompt, std::nullopt);
}

// A model closed while its sign-in waits for the tunnel touches nothing when
// the sign-in ends.
TEST_F(LoginModelTest, AModelGoneWhileItsSignInRunsIsLeftAlone) {
    Model& m = openFilledLogin();
    preparation->delay = 5s;
    auto running = launch(completion(m.submit(false, false)));
    settle();
    ASSERT_TRUE(session->state().isWorking);
    EXPECT_TRUE(m.isCreatingAccount());
    model.reset();
    clock.advance(5s);
    settle();
    EXPECT_TRUE(running->done);
    EXPECT_FALSE(session->state().isWorking);
    EXPECT_TRUE(authenticated.empty());
    EXPECT_TRUE(auth.logins.empty()) << "no sign-in runs for a window that went";
}

}  // namespace
}  // namespace qiv
