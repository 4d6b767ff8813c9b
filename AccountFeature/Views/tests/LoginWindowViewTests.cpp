#include "AccountFeature/Views/Login/LoginWindowView.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountCheckbox.h"
#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Kit/AccountSymbolButton.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/BlockingProgressOverlay.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"
#include "AccountFeature/Views/Login/LoginBrandPanel.h"
#include "AccountFeature/Views/Login/LoginTab.h"
#include "AccountFeature/Views/tests/LoginViewFixture.h"
#include "DesignKit/Views/QivBrandLogo.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;
using namespace std::chrono_literals;
using R = SessionRecoveryReason;

// The view over the fixture's model in a real window of the login window's size.
class LoginWindowViewTest : public LoginViewFixture {
protected:
    std::unique_ptr<LoginWindowView> view;
    std::vector<QUrl> opened;
    int closes = 0;
    int moves = 0;

    void TearDown() override {
        view.reset();
        LoginViewFixture::TearDown();
    }

    LoginWindowView& show(LoginModel::Context context = LoginModel::SwitchAccount{true, false},
                          std::optional<QUrl> terms = QUrl(QStringLiteral("https://www.qiv.example/legal/terms")),
                          std::optional<QUrl> privacy = QUrl(QStringLiteral("https://www.qiv.example/legal/privacy"))) {
        view.reset();
        if (!model || model->state().context != context) open(std::move(context));
        return showOver(std::move(terms), std::move(privacy));
    }

    LoginWindowView& showOver(std::optional<QUrl> terms, std::optional<QUrl> privacy) {
        view = std::make_unique<LoginWindowView>(
            *model, *session, std::move(terms), std::move(privacy), [this](const QUrl& url) { opened.push_back(url); },
            [this] { ++closes; });
        view->startSystemMove = [this](QWindow&) { ++moves; };
        view->resize(AccountMetrics::loginWindowSize);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), qiv::test::patienceMs));
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), qiv::test::patienceMs));
        return *view;
    }

    void grab(const QString& name) { EXPECT_FALSE(showAndGrab(*view, name).isNull()); }

    // Lets the task a click or key started run.
    static void after() { settle(); }

    // A key as the keyboard sends it: to whatever has the focus.
    void press(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : view.get(), key);
        after();
    }

    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton);
        after();
    }

    static void type(AccountTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }

    // The widget's place in the view's coordinates.
    QRect inView(const QWidget* widget) const { return QRect(widget->mapTo(view.get(), QPoint()), widget->size()); }
};

TEST_F(LoginWindowViewTest, TheLoginFormOfTheSwitchAccountContext) {
    LoginWindowView& v = show(LoginModel::SwitchAccount{false, false});
    grab(QStringLiteral("account-login-window-switch-account"));
    // The brand panel and the form column with its inset content.
    EXPECT_EQ(inView(v.brandPanel()), QRect(0, 0, 380, 600));
    EXPECT_EQ(inView(v.formColumn()), QRect(380, 0, 520, 600));
    EXPECT_EQ(inView(v.emailField()).left(), 436);
    EXPECT_EQ(v.emailField()->width(), 408);
    EXPECT_EQ(v.submitButton()->width(), 408);
    EXPECT_EQ(v.submitButton()->height(), 48);
    EXPECT_EQ(v.emailField()->boxRect().height(), 46);
    EXPECT_EQ(inView(v.titleLabel()).top(), 58);
    EXPECT_EQ(v.brandPanel()->sloganLabel()->text(), QStringLiteral("极速 · 安全 · 全球畅联"));
    EXPECT_EQ(inView(v.brandPanel()->logo()).topLeft(), QPoint(36, 56));
    // The agreement row ends 26 above the bottom.
    EXPECT_EQ(inView(v.agreementRow()).bottom() + 1, 600 - 26);

    EXPECT_EQ(v.titleLabel()->text(), QStringLiteral("欢迎使用 Qiv 浏览器"));
    EXPECT_EQ(v.subtitleLabel()->text(), QStringLiteral("换了电脑？用绑定的邮箱登录即可找回账号"));
    EXPECT_EQ(v.tab()->titleLabel()->text(), QStringLiteral("邮箱登录"));
    EXPECT_FALSE(v.deletionNotice()->isVisible());
    ASSERT_TRUE(v.warningNotice()->isVisible());
    EXPECT_EQ(v.warningNotice()->text(), AccountStrings::switchAccountWarning());
    EXPECT_FALSE(v.warningNotice()->isError());
    EXPECT_FALSE(v.loginNotice()->isVisible());
    EXPECT_EQ(v.submitButton()->text(), QStringLiteral("登录"));
    EXPECT_FALSE(v.submitButton()->isEnabled()) << "nothing typed yet";
    EXPECT_FALSE(v.hintLabel()->isVisible());
    EXPECT_TRUE(v.forgotLink()->isVisible());
    EXPECT_FALSE(v.continueLink()->isVisible());
    EXPECT_EQ(v.footnoteLabel()->text(), AccountStrings::switchAccountFootnote());
    EXPECT_FALSE(v.resetForm()->isVisible());
    // Both documents are links.
    EXPECT_TRUE(v.termsLink()->isVisible());
    EXPECT_TRUE(v.privacyLink()->isVisible());
    EXPECT_FALSE(v.termsText()->isVisible());

    // Typing reaches the model; the button follows.
    type(v.emailField(), QStringLiteral("a@example.com"));
    type(v.passwordField(), QStringLiteral("Secret123"));
    EXPECT_EQ(model->state().email, QStringLiteral("a@example.com"));
    EXPECT_EQ(model->state().password, QStringLiteral("Secret123"));
    EXPECT_TRUE(v.submitButton()->isEnabled());
    EXPECT_EQ(v.passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(v.passwordField()->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);
}

TEST_F(LoginWindowViewTest, TheEyeShowsAndHidesThePassword) {
    LoginWindowView& v = show();
    AccountSymbolButton* eye = v.eyeButton();
    EXPECT_EQ(eye->symbol(), QStringLiteral("eye"));
    EXPECT_EQ(eye->accessibleName(), QStringLiteral("显示密码"));
    click(eye);
    EXPECT_TRUE(model->state().passwordVisible);
    EXPECT_EQ(v.passwordField()->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->symbol(), QStringLiteral("eye.slash"));
    EXPECT_EQ(eye->accessibleName(), QStringLiteral("隐藏密码"));
    // Revealed, the secret still stays out of the input method's memory.
    EXPECT_TRUE(v.passwordField()->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);
    click(eye);
    EXPECT_EQ(v.passwordField()->lineEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginWindowViewTest, FailuresShowUnderTheirFieldOrAsTheNotice) {
    auth.loginAnswer = DomainError::network();
    openFilled();
    LoginWindowView& v = show();
    click(v.submitButton());
    ASSERT_TRUE(v.loginNotice()->isVisible());
    EXPECT_EQ(v.loginNotice()->text(), QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_TRUE(v.loginNotice()->isError());
    grab(QStringLiteral("account-login-window-notice"));

    auth.loginAnswer = DomainError::business(3002, "x");
    click(v.submitButton());
    EXPECT_FALSE(v.loginNotice()->isVisible());
    ASSERT_TRUE(v.passwordField()->errorLabel()->isVisible());
    EXPECT_EQ(v.passwordField()->errorLabel()->text(), QStringLiteral("邮箱或密码错误"));
    EXPECT_TRUE(v.passwordField()->lineEdit()->text().isEmpty()) << "a wrong password is emptied";
    EXPECT_FALSE(v.emailField()->errorLabel()->isVisible());
    grab(QStringLiteral("account-login-window-bad-credentials"));
    // Typing again clears the error.
    type(v.passwordField(), QStringLiteral("x"));
    EXPECT_FALSE(v.passwordField()->errorLabel()->isVisible());
}

TEST_F(LoginWindowViewTest, ThePromptsAndHowEachIsAnswered) {
    openFilled(LoginModel::SwitchAccount{false, true});
    model->setAgreementAccepted(false);
    LoginWindowView& v = show(LoginModel::SwitchAccount{false, true});
    // Return submits from the password field.
    v.passwordField()->lineEdit()->setFocus();
    press(Qt::Key_Return);
    ASSERT_NE(v.promptDialog(), nullptr);
    EXPECT_EQ(v.promptDialog()->titleLabel()->text(), QStringLiteral("请阅读并同意协议"));
    EXPECT_EQ(v.promptDialog()->confirmButton()->text(), QStringLiteral("同意并登录"));
    EXPECT_EQ(v.promptDialog()->cardRect().width(), 420);
    EXPECT_EQ(v.promptDialog()->geometry(), v.rect());
    EXPECT_EQ(v.promptDialog()->confirmButton()->height(), 42);
    grab(QStringLiteral("account-login-window-agreement-prompt"));
    // Escape is the dialog's cancel, never the window's close.
    press(Qt::Key_Escape);
    EXPECT_EQ(model->state().prompt, std::nullopt);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(v.promptDialog(), nullptr);

    click(v.submitButton());
    ASSERT_NE(v.promptDialog(), nullptr);
    click(v.promptDialog()->confirmButton());
    EXPECT_TRUE(model->state().agreementAccepted);
    ASSERT_NE(v.promptDialog(), nullptr);
    EXPECT_EQ(v.promptDialog()->titleLabel()->text(), QStringLiteral("登录其他账号？"));
    EXPECT_EQ(v.promptDialog()->messageLabel()->text(),
              AccountStrings::switchAccountWarning() + AccountStrings::a10BodyVpnConnected());
    EXPECT_EQ(v.promptDialog()->confirmButton()->text(), QStringLiteral("仍要登录"));
    grab(QStringLiteral("account-login-window-switch-prompt"));
    EXPECT_TRUE(auth.logins.empty());
    // Return confirms.
    press(Qt::Key_Return);
    EXPECT_EQ(auth.logins.size(), 1u);
    EXPECT_EQ(authenticated.size(), 1u);
    EXPECT_EQ(v.promptDialog(), nullptr);

    show(LoginModel::Recovery{R::DeviceRevoked, {}});
    click(view->continueLink());
    ASSERT_NE(view->promptDialog(), nullptr);
    EXPECT_EQ(view->promptDialog()->titleLabel()->text(), QStringLiteral("以新账号继续？"));
    EXPECT_EQ(view->promptDialog()->messageLabel()->text(), AccountStrings::a16Body());
    EXPECT_EQ(view->promptDialog()->confirmButton()->text(), QStringLiteral("继续"));
    grab(QStringLiteral("account-login-window-new-account-prompt"));
    // A click on the scrim cancels; the window stays as it was.
    QTest::mouseClick(view->promptDialog(), Qt::LeftButton, {}, QPoint(5, 5));
    after();
    EXPECT_EQ(model->state().prompt, std::nullopt);
    EXPECT_EQ(view->promptDialog(), nullptr);
    EXPECT_EQ(closes, 0);
}

TEST_F(LoginWindowViewTest, EscapeClosesOnlyTheSwitchAccountWindowWithoutAPrompt) {
    show(LoginModel::Recovery{R::SignedOut, {}});
    press(Qt::Key_Escape);
    EXPECT_EQ(closes, 0) << "the recovery offers no way out";
    show(LoginModel::SwitchAccount{true, false});
    view->emailField()->lineEdit()->setFocus();
    press(Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(LoginWindowViewTest, TheRetryCountdownFollowsTheClockOnEachTick) {
    auth.loginAnswer = DomainError::rateLimited(12, "login");
    openFilled();
    LoginWindowView& v = show();
    EXPECT_TRUE(v.ticker()->isActive());
    EXPECT_EQ(v.ticker()->interval(), 1000);
    click(v.submitButton());
    EXPECT_EQ(v.submitButton()->text(), QStringLiteral("登录（12）"));
    EXPECT_FALSE(v.submitButton()->isEnabled());
    grab(QStringLiteral("account-login-window-retry-countdown"));
    clock.advance(1s);
    v.refresh();
    EXPECT_EQ(v.submitButton()->text(), QStringLiteral("登录（11）"));
    clock.advance(11s);
    v.refresh();
    EXPECT_EQ(v.submitButton()->text(), QStringLiteral("登录"));
    EXPECT_TRUE(v.submitButton()->isEnabled());
    // Hidden, the window does not tick.
    v.hide();
    EXPECT_FALSE(v.ticker()->isActive());
}

TEST_F(LoginWindowViewTest, TheResetFormSendsACodeAndCountsTheResendDown) {
    open();
    model->setEmail(QStringLiteral("a@example.com"));
    LoginWindowView& v = show();
    click(v.forgotLink());
    ASSERT_TRUE(v.resetForm()->isVisible());
    EXPECT_FALSE(v.loginForm()->isVisible());
    EXPECT_EQ(v.titleLabel()->text(), QStringLiteral("重置密码"));
    EXPECT_EQ(v.resetEmailField()->text(), QStringLiteral("a@example.com"));
    EXPECT_EQ(v.sendCodeLink()->text(), QStringLiteral("发送验证码"));
    EXPECT_EQ(v.resetSubmitButton()->text(), QStringLiteral("重置并登录"));
    EXPECT_EQ(v.ruleLabel()->text(), QStringLiteral("密码需 8-64 位且同时包含字母和数字"));
    // The send-code link sits inside the e-mail box; no field has an eye.
    EXPECT_TRUE(v.resetEmailField()->boxRect().contains(v.sendCodeLink()->geometry().center()) ||
                v.resetEmailField()->trailing() == v.sendCodeLink());
    for (AccountTextField* field : {v.codeField(), v.newPasswordField(), v.confirmPasswordField()}) {
        EXPECT_EQ(field->trailing(), nullptr);
    }
    EXPECT_EQ(v.newPasswordField()->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(v.confirmPasswordField()->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(v.codeField()->lineEdit()->echoMode(), QLineEdit::Normal);

    click(v.sendCodeLink());
    EXPECT_EQ(auth.resetRequests, (std::vector<std::string>{"a@example.com"}));
    EXPECT_EQ(v.sendCodeLink()->text(), QStringLiteral("重新发送（60）"));
    EXPECT_FALSE(v.sendCodeLink()->isEnabled());
    ASSERT_TRUE(v.resetNotice()->isVisible());
    EXPECT_FALSE(v.resetNotice()->isError());
    // A mismatch shows under the confirmation field.
    type(v.codeField(), QStringLiteral("123456"));
    type(v.newPasswordField(), QStringLiteral("NewPass123"));
    type(v.confirmPasswordField(), QStringLiteral("NewPass124"));
    press(Qt::Key_Return);
    EXPECT_TRUE(auth.resetConfirmations.empty());
    ASSERT_TRUE(v.confirmPasswordField()->errorLabel()->isVisible());
    EXPECT_EQ(v.confirmPasswordField()->errorLabel()->text(), QStringLiteral("两次输入的密码不一致"));
    EXPECT_FALSE(v.newPasswordField()->errorLabel()->isVisible());
    grab(QStringLiteral("account-login-window-reset"));

    clock.advance(59s);
    v.refresh();
    EXPECT_EQ(v.sendCodeLink()->text(), QStringLiteral("重新发送（1）"));
    clock.advance(1s);
    v.refresh();
    EXPECT_EQ(v.sendCodeLink()->text(), QStringLiteral("重新发送验证码"));
    EXPECT_TRUE(v.sendCodeLink()->isEnabled());

    click(v.backLink());
    EXPECT_TRUE(v.loginForm()->isVisible());
    EXPECT_FALSE(v.resetForm()->isVisible());
}

TEST_F(LoginWindowViewTest, ARecoverySignInIsCoveredBySwitchingOnlyShowsTheSpinner) {
    openFilled(LoginModel::Recovery{R::DeviceRevoked, AccountDeletionNotice::Unconfirmed});
    LoginWindowView& v = show(LoginModel::Recovery{R::DeviceRevoked, AccountDeletionNotice::Unconfirmed});
    ASSERT_TRUE(v.deletionNotice()->isVisible());
    EXPECT_EQ(v.deletionNotice()->text(), QStringLiteral("暂时无法确认账号是否已删除"));
    EXPECT_EQ(v.submitButton()->text(), QStringLiteral("邮箱登录"));
    EXPECT_EQ(v.hintLabel()->text(), QStringLiteral("登录后可能让其他设备下线"));
    EXPECT_TRUE(v.continueLink()->isVisible());
    EXPECT_FALSE(v.footnoteLabel()->isVisible());
    grab(QStringLiteral("account-login-window-recovery"));

    preparation->delay = 10s;
    click(v.submitButton());
    ASSERT_NE(v.blockingOverlay(), nullptr);
    EXPECT_TRUE(v.blockingOverlay()->isVisible());
    EXPECT_EQ(v.blockingOverlay()->geometry(), v.rect());
    EXPECT_EQ(v.blockingOverlay()->messageLabel()->text(), QStringLiteral("正在创建账号…"));
    EXPECT_FALSE(v.continueLink()->isEnabled());
    EXPECT_FALSE(v.emailField()->lineEdit()->isEnabled());
    grab(QStringLiteral("account-login-window-blocking"));
    // Nothing beneath takes a click.
    QWidget* top = v.childAt(v.submitButton()->mapTo(&v, v.submitButton()->rect().center()));
    EXPECT_TRUE(top == v.blockingOverlay() || v.blockingOverlay()->isAncestorOf(top));
    clock.advance(10s);
    ASSERT_TRUE(spinUntil([&] { return !authenticated.empty(); }));
    after();
    EXPECT_EQ(v.blockingOverlay(), nullptr);

    // The same sign-in from the switch context shows only the button's spinner.
    view.reset();
    openFilled();
    LoginWindowView& s = show();
    preparation->delay = 10s;
    click(s.submitButton());
    EXPECT_EQ(s.blockingOverlay(), nullptr);
    EXPECT_TRUE(s.submitButton()->isBusy());
    EXPECT_TRUE(s.submitButton()->isSpinning());
    EXPECT_FALSE(s.submitButton()->isEnabled());
    grab(QStringLiteral("account-login-window-submitting"));
    clock.advance(10s);
    ASSERT_TRUE(spinUntil([&] { return !authenticated.empty(); }));
    after();
    EXPECT_FALSE(s.submitButton()->isBusy());
}

TEST_F(LoginWindowViewTest, AMissingLegalLinkIsPlainTextAndAGivenOneOpens) {
    LoginWindowView& v = show(LoginModel::SwitchAccount{true, false}, std::nullopt,
                              QUrl(QStringLiteral("https://www.qiv.example/legal/privacy")));
    EXPECT_FALSE(v.termsLink()->isVisible());
    ASSERT_TRUE(v.termsText()->isVisible());
    EXPECT_EQ(v.termsText()->text(), QStringLiteral("《用户服务协议》"));
    QTest::mouseClick(v.termsText(), Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    click(v.privacyLink());
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://www.qiv.example/legal/privacy"))}));
    v.setLegalURLs(QUrl(QStringLiteral("https://www.qiv.example/legal/terms")), std::nullopt);
    EXPECT_TRUE(v.termsLink()->isVisible());
    EXPECT_FALSE(v.privacyLink()->isVisible());
    EXPECT_TRUE(v.privacyText()->isVisible());
    // The checkbox writes the model.
    click(v.agreementCheckbox());
    EXPECT_TRUE(model->state().agreementAccepted);
}

TEST_F(LoginWindowViewTest, APressOnTheBackgroundMovesTheWindow) {
    LoginWindowView& v = show();
    QTest::mousePress(v.brandPanel(), Qt::LeftButton, {}, QPoint(200, 400));
    QTest::mouseRelease(v.brandPanel(), Qt::LeftButton, {}, QPoint(200, 400));
    EXPECT_EQ(moves, 1);
    QTest::mousePress(v.titleLabel(), Qt::LeftButton);
    QTest::mouseRelease(v.titleLabel(), Qt::LeftButton);
    EXPECT_EQ(moves, 2);
    // A press in a field or on a button is theirs.
    QTest::mouseClick(v.emailField()->lineEdit(), Qt::LeftButton);
    QTest::mouseClick(v.forgotLink(), Qt::LeftButton);
    EXPECT_EQ(moves, 2);
}

}  // namespace
}  // namespace qiv
