#include "AccountFeature/Views/Login/LoginWindowContent.h"
#include "AccountFeature/Views/Login/LoginWindowLayout.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/tests/LoginViewFixture.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Mode = LoginModel::Mode;
using R = SessionRecoveryReason;

TEST(LoginWindowLayoutTest, TheBrandPanelKeepsItsWidthAndTheFormTakesTheRest) {
    const LoginWindowLayout layout = LoginWindowLayout::of(QSize(900, 600));
    EXPECT_EQ(layout.brandPanel, QRect(0, 0, 380, 600));
    EXPECT_EQ(layout.formColumn, QRect(380, 0, 520, 600));
    EXPECT_EQ(layout.formContent, QRect(436, 0, 408, 600));
    // Narrower than the panel: no column, nothing negative.
    const LoginWindowLayout narrow = LoginWindowLayout::of(QSize(300, 600));
    EXPECT_EQ(narrow.brandPanel.width(), 300);
    EXPECT_EQ(narrow.formColumn.width(), 0);
    EXPECT_EQ(narrow.formContent.width(), 0);
}

class LoginWindowContentTest : public LoginViewFixture {
protected:
    LoginWindowContent now(bool working = false) const {
        return LoginWindowContent::of(*model, working, clock.now());
    }
};

// The server's wait counts down in the login's title, not in the reset's.
TEST_F(LoginWindowContentTest, TheRetryWaitCountsDownInTheLoginTitleOnly) {
    const struct {
        const char* name;
        LoginModel::Context context;
        QString base;
    } rows[] = {
        {"switch account", LoginModel::SwitchAccount{true, false}, "登录"},
        {"device revoked", LoginModel::Recovery{R::DeviceRevoked, {}}, "邮箱登录"},
        {"signed out", LoginModel::Recovery{R::SignedOut, {}}, "登录"},
    };
    for (const auto& row : rows) {
        auth.loginAnswer = DomainError::rateLimited(12, "login");
        openFilled(row.context);
        runTask(model->submit(false, false));
        EXPECT_EQ(now().submitTitle, row.base + QStringLiteral("（12）")) << row.name;
        EXPECT_FALSE(now().submitEnabled) << row.name;
        clock.advance(11500ms);
        EXPECT_EQ(now().submitTitle, row.base + QStringLiteral("（1）")) << row.name;
        clock.advance(500ms);
        EXPECT_EQ(now().submitTitle, row.base) << row.name;
        EXPECT_TRUE(now().submitEnabled) << row.name;
    }
    auth.loginAnswer = DomainError::rateLimited(12, "login");
    openFilled();
    runTask(model->submit(false, false));
    model->startReset();
    model->setCode(QStringLiteral("123456"));
    model->setNewPassword(QStringLiteral("NewPass123"));
    model->setConfirmPassword(QStringLiteral("NewPass123"));
    EXPECT_EQ(now().submitTitle, QStringLiteral("重置并登录"));
    EXPECT_FALSE(now().submitEnabled) << "the same wait holds the reset back";
}

TEST_F(LoginWindowContentTest, TheSendCodeLinkFollowsTheResendWaitAndTheRequest) {
    openFilledReset();
    LoginWindowContent c = now();
    EXPECT_EQ(c.sendCodeTitle, QStringLiteral("发送验证码"));
    EXPECT_TRUE(c.sendCodeEnabled);
    // While the request runs (held on the clock).
    auth.resetRequestDelay = 5s;
    auto sending = launch(completion(model->sendResetCode()));
    settle();
    ASSERT_TRUE(model->state().isSendingCode);
    EXPECT_FALSE(now().sendCodeEnabled);
    clock.advance(5s);
    ASSERT_TRUE(spinUntil([&] { return sending->done; }));
    c = now();
    EXPECT_EQ(c.sendCodeTitle, QStringLiteral("重新发送（60）"));
    EXPECT_FALSE(c.sendCodeEnabled);
    EXPECT_EQ(c.notice, (LoginModel::Notice{AccountStrings::resetCodeSent(), false}));
    clock.advance(59s);
    EXPECT_EQ(now().sendCodeTitle, QStringLiteral("重新发送（1）"));
    clock.advance(1s);
    c = now();
    EXPECT_EQ(c.sendCodeTitle, QStringLiteral("重新发送验证码"));
    EXPECT_TRUE(c.sendCodeEnabled);
}

TEST_F(LoginWindowContentTest, WhatEachContextShows) {
    const struct {
        const char* name;
        LoginModel::Context context;
        bool working;
        std::optional<QString> deletionNotice;
        std::optional<QString> warning;
        std::optional<QString> hint;
        bool showsContinue;
        bool continueEnabled;
        bool hasFootnote;
        bool escapeCloses;
        bool blocking;
    } rows[] = {
        {"switch, unbound", LoginModel::SwitchAccount{false, false}, false, {}, AccountStrings::switchAccountWarning(),
         {}, false, false, true, true, false},
        {"switch, bound, session working", LoginModel::SwitchAccount{true, false}, true, {}, {}, {}, false, false, true,
         true, false},
        {"revoked with a deletion notice", LoginModel::Recovery{R::DeviceRevoked, AccountDeletionNotice::NotCompleted},
         false, QStringLiteral("账号删除未生效，账号仍然保留"), {}, AccountStrings::loginSubmitSignsOutOtherHint(),
         true, true, false, false, false},
        {"recovery, session working", LoginModel::Recovery{R::SignedOut, {}}, true, {}, {}, {}, true, false, false,
         false, true},
    };
    for (const auto& row : rows) {
        open(row.context);
        const LoginWindowContent c = now(row.working);
        EXPECT_EQ(c.mode, Mode::Login) << row.name;
        EXPECT_EQ(c.deletionNotice, row.deletionNotice) << row.name;
        EXPECT_EQ(c.warning, row.warning) << row.name;
        EXPECT_EQ(c.submitHint, row.hint) << row.name;
        EXPECT_EQ(c.showsContinueWithNewAccount, row.showsContinue) << row.name;
        EXPECT_EQ(c.continueEnabled, row.continueEnabled) << row.name;
        EXPECT_EQ(c.footnote.has_value(), row.hasFootnote) << row.name;
        EXPECT_EQ(c.escapeCloses, row.escapeCloses) << row.name;
        EXPECT_EQ(c.blocking, row.blocking) << row.name;
        EXPECT_EQ(c.eyeSymbol, QStringLiteral("eye")) << row.name;
        EXPECT_EQ(c.eyeLabel, QStringLiteral("显示密码")) << row.name;
        // The reset form never offers the new account or the warning.
        model->startReset();
        const LoginWindowContent reset = now(row.working);
        EXPECT_EQ(reset.mode, Mode::ResetPassword) << row.name;
        EXPECT_FALSE(reset.showsContinueWithNewAccount) << row.name;
        EXPECT_EQ(reset.warning, std::nullopt) << row.name;
        EXPECT_EQ(reset.deletionNotice, row.deletionNotice) << row.name;
    }
    open();
    model->setPasswordVisible(true);
    EXPECT_EQ(now().eyeSymbol, QStringLiteral("eye.slash"));
    EXPECT_EQ(now().eyeLabel, QStringLiteral("隐藏密码"));
    EXPECT_TRUE(now().passwordRevealed);
}

// Each prompt becomes one confirmation; a prompt shown keeps Escape from closing.
TEST_F(LoginWindowContentTest, EachPromptIsAConfirmationThatHoldsEscape) {
    openFilled(LoginModel::SwitchAccount{false, true});
    model->setAgreementAccepted(false);
    runTask(model->submit(false, false));
    using Dialog = AccountConfirmDialog::Content;
    EXPECT_EQ(now().prompt, (Dialog{"请阅读并同意协议", "登录前请阅读并同意《用户服务协议》与《隐私政策》。", "同意并登录"}));
    EXPECT_FALSE(now().escapeCloses);
    runTask(model->confirmPrompt());
    EXPECT_EQ(now().prompt, (Dialog{"登录其他账号？",
                                    AccountStrings::switchAccountWarning() + AccountStrings::a10BodyVpnConnected(),
                                    "仍要登录"}));
    model->dismissPrompt();
    EXPECT_EQ(now().prompt, std::nullopt);
    EXPECT_TRUE(now().escapeCloses);

    open(LoginModel::Recovery{R::DeviceRevoked, {}});
    model->requestContinueWithNewAccount();
    EXPECT_EQ(now().prompt, (Dialog{"以新账号继续？", AccountStrings::a16Body(), "继续"}));
    EXPECT_FALSE(now().escapeCloses);
}

TEST_F(LoginWindowContentTest, FieldsAndButtonFollowTheSubmission) {
    openFilled(LoginModel::Recovery{R::SignedOut, {}});
    preparation->delay = 10s;
    auto submitting = launch(completion(model->submit(false, false)));
    settle();
    LoginWindowContent c = now(session->state().isWorking);
    EXPECT_TRUE(c.submitBusy);
    EXPECT_FALSE(c.submitEnabled);
    EXPECT_FALSE(c.fieldsEnabled);
    // In the recovery context the overlay covers an e-mail login too.
    EXPECT_TRUE(c.blocking);
    clock.advance(10s);
    ASSERT_TRUE(spinUntil([&] { return submitting->done; }));
    c = now(session->state().isWorking);
    EXPECT_FALSE(c.submitBusy);
    EXPECT_TRUE(c.fieldsEnabled);
    EXPECT_FALSE(c.blocking);
    EXPECT_EQ(authenticated.size(), 1u);
}

}  // namespace
}  // namespace qiv
