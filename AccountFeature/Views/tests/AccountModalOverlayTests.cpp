#include "AccountFeature/Views/Modal/AccountModalOverlay.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Center/PasswordChangeForm.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/BlockingProgressOverlay.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"
#include "AccountFeature/Views/Modal/BindEmailModal.h"
#include "AccountFeature/Views/Modal/ChangePasswordModal.h"
#include "AccountFeature/tests/AccountSessionFixture.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtCore/QTimer>
#include <QtGui/QShortcut>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::settle;
using ModalKind = AccountModal::Kind;
using StyleKind = AccountButtonStyle::Kind;

bool accountOverlayCalled(const std::vector<std::string>& calls, const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// The overlay over a stand-in of the main window's content, which has a
// button and a window shortcut of its own, over a signed-in account centre.
class AccountModalOverlayTest : public test::AccountSessionTest {
protected:
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<AccountCenter> model;
    std::unique_ptr<QWidget> host;
    AccountModalOverlay* overlay = nullptr;
    QPushButton* beneath = nullptr;
    int beneathClicks = 0;
    int beneathShortcuts = 0;
    std::vector<bool> loginsOpened;  // whether in reset mode

    void TearDown() override { stop(); }

    void start(std::optional<std::string> email = std::nullopt) {
        stop();
        session = signedInSession("uA", std::move(email));
        model = std::make_unique<AccountCenter>(*session);
        model->hooks().clock = &clock;
        model->hooks().openLogin = [this](LoginContext, bool reset) { loginsOpened.push_back(reset); };
        host = std::make_unique<QWidget>();
        host->resize(1000, 680);
        beneath = new QPushButton(QStringLiteral("下面的按钮"), host.get());
        beneath->setGeometry(40, 40, 160, 40);
        QObject::connect(beneath, &QPushButton::clicked, [this] { ++beneathClicks; });
        for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::Key_Escape)}) {
            auto* shortcut = new QShortcut(key, host.get());
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, [this] { ++beneathShortcuts; });
        }
        overlay = AccountModalOverlay::install(*model, *host);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get(), qiv::test::patienceMs));
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), qiv::test::patienceMs));
    }

    // The window goes first, then every held request answers, then the model.
    void stop() {
        host.reset();
        overlay = nullptr;
        settle();
        clock.advance(60s);
        settle();
        model.reset();
        session.reset();
        auth.calls.clear();
        account.calls.clear();
        beneathClicks = 0;
        beneathShortcuts = 0;
        loginsOpened.clear();
    }

    void grab(const QString& name) { EXPECT_FALSE(showAndGrab(*host, name).isNull()); }

    // A key as the window system delivers it, to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(host->windowHandle(), key, modifiers);
        settle();
    }
    // A click as the window system delivers it, to whatever lies on top at `point` of the host.
    void clickAt(QPoint point) {
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, point);
        settle();
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        // A dialog just opened places its card on the next turn.
        settle();
        clickAt(widget->mapTo(host.get(), widget->rect().center()));
    }
    void clickScrim() { clickAt(QPoint(8, host->height() - 8)); }

    static void type(AccountTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }

    QRect inHost(const QWidget* widget) const { return QRect(widget->mapTo(host.get(), QPoint()), widget->size()); }

    // The card of the shown dialog, in the host's coordinates.
    QRect shownCard() const {
        auto* card = static_cast<QivModalCard*>(overlay->dialog());
        return inHost(card->card());
    }

    std::optional<ModalKind> modalKind() const {
        const auto& modal = model->dialogs().state().modal;
        return modal ? std::optional(modal->kind) : std::nullopt;
    }
};

Device accountOverlayDevice() {
    Device device;
    device.deviceId = "d-other";
    device.platform = "linux";
    device.model = "ThinkPad";
    return device;
}

TEST_F(AccountModalOverlayTest, WithNothingToDrawEveryClickAndKeyReachesThePageBeneath) {
    start();
    EXPECT_EQ(overlay->geometry(), host->rect());
    EXPECT_FALSE(overlay->isCovering());
    click(beneath);
    EXPECT_EQ(beneathClicks, 1);
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(beneathShortcuts, 1);
    // It follows the host's size.
    host->resize(1100, 720);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1100, 720));
}

// Each confirmation: its texts and buttons, and that Escape, the scrim and
// cancel only dismiss while the confirm button runs its operation, with
// nothing beneath reached on the way.
TEST_F(AccountModalOverlayTest, TheConfirmationsDrawTheirTextsAndOnlyTheirConfirmRunsTheOperation) {
    struct Row {
        const char* name;
        std::optional<std::string> email;
        std::function<void(AccountCenter&)> open;
        ModalKind kind;
        QString title, message, confirm;
        StyleKind style;
        std::function<bool()> confirmed;
    };
    const std::vector<Row> rows = {
        {"logout", "a@example.com", [](AccountCenter& m) { m.closure().requestLogout(); }, ModalKind::ConfirmLogout,
         QStringLiteral("确定退出登录？"), AccountStrings::a04Body(), QStringLiteral("退出登录"), StyleKind::Danger,
         [this] { return accountOverlayCalled(auth.calls, "logout"); }},
        {"bind-first", std::nullopt, [](AccountCenter& m) { m.closure().requestLogout(); }, ModalKind::RequireBindEmail,
         QStringLiteral("请先绑定邮箱"), AccountStrings::a05Body(), QStringLiteral("去绑定"), StyleKind::Primary,
         [this] { return modalKind() == ModalKind::BindEmail; }},
        {"delete", std::nullopt, [](AccountCenter& m) { m.closure().requestDelete(); }, ModalKind::ConfirmDelete,
         QStringLiteral("删除账号？"), AccountStrings::a06Body(), QStringLiteral("继续删除"), StyleKind::Danger,
         [this] { return modalKind() == ModalKind::ConfirmDeleteFinal; }},
        {"device-kick", std::nullopt, [](AccountCenter& m) { m.devices().requestKick(accountOverlayDevice()); },
         ModalKind::ConfirmKick, QStringLiteral("下线该设备？"), AccountStrings::a18Body(), QStringLiteral("下线"),
         StyleKind::Danger, [this] { return accountOverlayCalled(account.calls, "kickDevice"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.email);
        row.open(*model);
        ASSERT_EQ(modalKind(), row.kind);
        AccountConfirmDialog* dialog = overlay->confirmDialog();
        ASSERT_NE(dialog, nullptr);
        grab(QStringLiteral("account-dialog-confirm-%1").arg(QLatin1String(row.name)));
        EXPECT_EQ(dialog->geometry(), host->rect());
        EXPECT_EQ(shownCard().width(), 420);
        EXPECT_EQ(shownCard().center(), host->rect().center());
        EXPECT_EQ(dialog->titleLabel()->text(), row.title);
        EXPECT_EQ(dialog->messageLabel()->text(), row.message);
        EXPECT_EQ(dialog->confirmButton()->text(), row.confirm);
        EXPECT_EQ(dialog->confirmButton()->buttonStyle().kind, row.style);
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("取消"));
        EXPECT_EQ(dialog->confirmButton()->height(), 42);
        EXPECT_EQ(dialog->cancelButton()->height(), 42);
        EXPECT_TRUE(dialog->confirmButton()->isEnabled());

        // Nothing beneath takes the click on the scrim or a key.
        press(Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(beneathShortcuts, 0);
        EXPECT_EQ(modalKind(), row.kind);
        press(Qt::Key_Escape);
        EXPECT_EQ(modalKind(), std::nullopt);
        EXPECT_EQ(overlay->dialog(), nullptr);
        EXPECT_EQ(beneathShortcuts, 0);
        row.open(*model);
        clickAt(beneath->geometry().center());
        EXPECT_EQ(modalKind(), std::nullopt);
        EXPECT_EQ(beneathClicks, 0);
        row.open(*model);
        settle();
        ASSERT_TRUE(shownCard().contains(inHost(overlay->confirmDialog()->cancelButton())));
        click(overlay->confirmDialog()->cancelButton());
        EXPECT_EQ(modalKind(), std::nullopt);
        EXPECT_FALSE(row.confirmed());
        // With nothing left the page beneath answers again.
        click(beneath);
        EXPECT_EQ(beneathClicks, 1);

        row.open(*model);
        click(overlay->confirmDialog()->confirmButton());
        clock.advance(1s);
        settle();
        EXPECT_TRUE(row.confirmed());
    }
}

TEST_F(AccountModalOverlayTest, TheFinalDeletionWaitsThreeSecondsOnTheModelsClock) {
    start();
    model->closure().continueDelete();
    AccountFinalDeleteDialog* dialog = overlay->finalDeleteDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->ticker()->isActive());
    EXPECT_EQ(dialog->ticker()->interval(), 500);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("此操作不可恢复"));
    EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("确定永久删除当前账号？"));
    EXPECT_EQ(dialog->confirmButton()->buttonStyle().kind, StyleKind::Danger);

    struct Step {
        std::chrono::milliseconds at;
        QString title;
        bool enabled;
        const char* shot;
    };
    const std::vector<Step> steps = {
        {0ms, QStringLiteral("确认删除（3）"), false, "account-dialog-delete-final-0s"},
        {2500ms, QStringLiteral("确认删除（1）"), false, "account-dialog-delete-final-2.5s"},
        {3000ms, QStringLiteral("确认删除"), true, "account-dialog-delete-final-3s"},
    };
    const Date opened = clock.now();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shot);
        clock.advance(opened + step.at - clock.now());
        dialog->refresh();
        grab(QString::fromLatin1(step.shot));
        EXPECT_EQ(dialog->confirmButton()->text(), step.title);
        EXPECT_EQ(dialog->confirmButton()->isEnabled(), step.enabled);
        if (!step.enabled) {
            // Neither Return nor a click deletes before the wait has passed.
            press(Qt::Key_Return);
            click(dialog->confirmButton());
            EXPECT_FALSE(accountOverlayCalled(account.calls, "deleteAccount"));
        }
    }
    // Reopened later, it shows whatever the model's new deadline gives.
    press(Qt::Key_Escape);
    EXPECT_EQ(overlay->dialog(), nullptr);
    // It goes with a fade, as a still that takes no input.
    const auto* still = overlay->findChild<QWidget*>(QStringLiteral("qivFadingStill"));
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->testAttribute(Qt::WA_TransparentForMouseEvents));
    model->closure().continueDelete();
    ASSERT_NE(overlay->finalDeleteDialog(), nullptr);
    EXPECT_EQ(overlay->finalDeleteDialog()->confirmButton()->text(), QStringLiteral("确认删除（3）"));
    clock.advance(3s);
    overlay->finalDeleteDialog()->refresh();
    press(Qt::Key_Return);
    EXPECT_TRUE(accountOverlayCalled(account.calls, "deleteAccount"));
}

TEST_F(AccountModalOverlayTest, TheBindEmailDialogCountsDownItsResendOnTheModelsClock) {
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    start();
    test::runTask(model->binding().start());
    BindEmailModal* dialog = overlay->bindEmailModal();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->ticker()->isActive());
    EXPECT_EQ(dialog->ticker()->interval(), 1000);
    EXPECT_EQ(shownCard().width(), 440);
    EXPECT_EQ(shownCard().center().x(), host->rect().center().x());
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("绑定邮箱，换电脑可找回"));
    EXPECT_EQ(dialog->subtitleLabel()->text(), QStringLiteral("绑定后，在新电脑上用邮箱登录即可找回账号"));
    EXPECT_EQ(dialog->emailField()->lineEdit()->placeholderText(), QStringLiteral("请输入邮箱"));
    EXPECT_EQ(dialog->passwordField()->lineEdit()->placeholderText(), QStringLiteral("设置密码"));
    EXPECT_EQ(dialog->confirmPasswordField()->lineEdit()->placeholderText(), QStringLiteral("再次输入密码"));
    EXPECT_EQ(dialog->codeField()->lineEdit()->placeholderText(), QStringLiteral("输入 6 位验证码"));
    EXPECT_TRUE(dialog->passwordField()->isSecure());
    EXPECT_TRUE(dialog->confirmPasswordField()->isSecure());
    EXPECT_FALSE(dialog->emailField()->isSecure());
    EXPECT_FALSE(dialog->takenEmailLink()->isVisible());
    EXPECT_FALSE(dialog->notice()->isVisible());
    // The code field stands between the repetition and the rule.
    ASSERT_TRUE(dialog->codeField()->isVisible());
    EXPECT_LT(inHost(dialog->confirmPasswordField()).bottom(), inHost(dialog->codeField()).top());
    EXPECT_LT(inHost(dialog->codeField()).bottom(), inHost(dialog->ruleLabel()).top());
    EXPECT_EQ(inHost(dialog->emailField()).left() - shownCard().left(), 24);
    EXPECT_EQ(dialog->submitButton()->height(), 44);
    EXPECT_EQ(dialog->cancelButton()->height(), 44);
    EXPECT_EQ(dialog->submitButton()->width(), dialog->cancelButton()->width());
    EXPECT_EQ(dialog->sendCodeLink()->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(dialog->sendCodeLink()->isEnabled());
    grab(QStringLiteral("account-dialog-bind-email"));

    type(dialog->emailField(), QStringLiteral("new@example.com"));
    EXPECT_EQ(model->binding().state().email, QStringLiteral("new@example.com"));
    click(dialog->sendCodeLink());
    ASSERT_EQ(account.codeRequests, std::vector<std::string>{"new@example.com"});
    ASSERT_TRUE(dialog->notice()->isVisible());
    EXPECT_EQ(dialog->notice()->text(), QStringLiteral("验证码已发送至你的邮箱"));
    EXPECT_FALSE(dialog->notice()->isError());
    EXPECT_EQ(dialog->sendCodeLink()->text(), QStringLiteral("重新发送（60）"));
    EXPECT_FALSE(dialog->sendCodeLink()->isEnabled());
    grab(QStringLiteral("account-dialog-bind-email-countdown"));

    struct Tick {
        std::chrono::seconds after;
        QString title;
        bool enabled;
    };
    for (const Tick& tick :
         {Tick{1s, QStringLiteral("重新发送（59）"), false}, Tick{58s, QStringLiteral("重新发送（1）"), false},
          Tick{1s, QStringLiteral("重新发送验证码"), true}}) {
        clock.advance(tick.after);
        dialog->refresh();
        EXPECT_EQ(dialog->sendCodeLink()->text(), tick.title);
        EXPECT_EQ(dialog->sendCodeLink()->isEnabled(), tick.enabled);
    }
}

// The code arrives by mail while the dialog waits: what the user types next
// is the code, and it lands in the code field, never over the address.
TEST_F(AccountModalOverlayTest, AfterGettingACodeTheKeyboardIsInTheCodeFieldAndTheAddressStays) {
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    start();
    test::runTask(model->binding().start());
    BindEmailModal* dialog = overlay->bindEmailModal();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->codeField()->isVisible());
    type(dialog->emailField(), QStringLiteral("new@example.com"));
    click(dialog->sendCodeLink());
    ASSERT_EQ(account.codeRequests, std::vector<std::string>{"new@example.com"});
    ASSERT_FALSE(dialog->sendCodeLink()->isEnabled());
    EXPECT_EQ(host->focusWidget(), dialog->codeField()->lineEdit());
    EXPECT_FALSE(dialog->emailField()->lineEdit()->hasSelectedText());
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6}) press(key);
    EXPECT_EQ(model->binding().state().code, QStringLiteral("123456"));
    EXPECT_EQ(model->binding().state().email, QStringLiteral("new@example.com"));
    EXPECT_EQ(dialog->emailField()->lineEdit()->text(), QStringLiteral("new@example.com"));
    grab(QStringLiteral("account-dialog-bind-email-code-typed"));
}

// The password dialog shares the form's lock: a save that comes back refused
// leaves every typed field as it was for the next key.
TEST_F(AccountModalOverlayTest, AfterARefusedSaveNoPasswordFieldIsSelectedForOverwriting) {
    start("a@example.com");
    account.changePasswordDelay = 1s;
    account.changePasswordError = DomainError::business(3011, "x");
    model->password().start();
    ChangePasswordModal* dialog = overlay->changePasswordModal();
    ASSERT_NE(dialog, nullptr);
    type(dialog->oldPasswordField(), QStringLiteral("Old12345"));
    type(dialog->newPasswordField(), QStringLiteral("NewPass123"));
    type(dialog->confirmPasswordField(), QStringLiteral("NewPass123"));
    press(Qt::Key_Return);
    ASSERT_TRUE(model->password().state().isChanging);
    clock.advance(1s);
    settle();
    ASSERT_FALSE(model->password().state().isChanging);
    ASSERT_EQ(model->password().state().oldPasswordError, AccountStrings::changePasswordIncorrect());
    ASSERT_NE(host->focusWidget(), nullptr);
    EXPECT_TRUE(dialog->isAncestorOf(host->focusWidget()));
    for (AccountTextField* field :
         {dialog->oldPasswordField(), dialog->newPasswordField(), dialog->confirmPasswordField()}) {
        EXPECT_FALSE(field->lineEdit()->hasSelectedText()) << field->lineEdit()->placeholderText().toStdString();
    }
    press(Qt::Key_X);
    EXPECT_TRUE(model->password().state().oldPassword.startsWith(QStringLiteral("Old12345")));
    EXPECT_TRUE(model->password().state().newPassword.startsWith(QStringLiteral("NewPass123")));
    EXPECT_TRUE(model->password().state().confirmNewPassword.startsWith(QStringLiteral("NewPass123")));
}

// The dialog's window is not the active one, as under a screen without a
// window manager: the application then has no focus widget, only the window
// its own.
TEST_F(AccountModalOverlayTest, AClickedFieldKeepsTheKeyboardAcrossTheDialogsTicks) {
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    start();
    test::runTask(model->binding().start());
    BindEmailModal* dialog = overlay->bindEmailModal();
    ASSERT_NE(dialog, nullptr);
    QWidget elsewhere;
    elsewhere.setGeometry(host->geometry().right() + 20, 0, 100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, qiv::test::patienceMs));
    for (AccountTextField* field : {dialog->emailField(), dialog->passwordField(), dialog->codeField()}) {
        click(field->lineEdit());
        if (QApplication::activeWindow() == host.get()) elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, qiv::test::patienceMs));
        EXPECT_EQ(host->focusWidget(), field->lineEdit()) << field->lineEdit()->placeholderText().toStdString();
        // A second on, the tick draws the dialog again and leaves the field its keyboard.
        clock.advance(1s);
        dialog->refresh();
        EXPECT_EQ(host->focusWidget(), field->lineEdit()) << field->lineEdit()->placeholderText().toStdString();
    }
}

TEST_F(AccountModalOverlayTest, WhileABindingRunsTheBindDialogIgnoresEveryWayOut) {
    start();
    account.bindDelay = 5s;
    test::runTask(model->binding().start());
    BindEmailModal* dialog = overlay->bindEmailModal();
    ASSERT_NE(dialog, nullptr);
    // Without a code requirement there is no code field and no send link.
    EXPECT_FALSE(dialog->codeField()->isVisible());
    EXPECT_FALSE(dialog->sendCodeLink()->isVisible());
    type(dialog->emailField(), QStringLiteral("new@example.com"));
    type(dialog->passwordField(), QStringLiteral("Secret123"));
    type(dialog->confirmPasswordField(), QStringLiteral("Secret123"));
    press(Qt::Key_Return);
    ASSERT_TRUE(model->binding().state().isBinding);
    EXPECT_TRUE(dialog->submitButton()->isBusy());
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->emailField()->lineEdit()->isEnabled());
    grab(QStringLiteral("account-dialog-bind-email-binding"));
    press(Qt::Key_Escape);
    clickScrim();
    press(Qt::Key_Return);
    EXPECT_EQ(modalKind(), ModalKind::BindEmail);
    EXPECT_EQ(account.binds.size(), 1U);
    EXPECT_EQ(beneathShortcuts, 0);
    // The keyboard stays in the dialog while its fields are disabled.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog);
    clock.advance(5s);
    settle();
    EXPECT_FALSE(model->binding().state().isBinding);
}

TEST_F(AccountModalOverlayTest, ATakenAddressOffersItsSignInRightUnderTheEmailField) {
    start();
    account.bindAnswer = DomainError::business(3001, "x");
    test::runTask(model->binding().start());
    BindEmailModal* dialog = overlay->bindEmailModal();
    ASSERT_NE(dialog, nullptr);
    type(dialog->emailField(), QStringLiteral("taken@example.com"));
    type(dialog->passwordField(), QStringLiteral("Secret123"));
    type(dialog->confirmPasswordField(), QStringLiteral("Secret123"));
    click(dialog->submitButton());
    ASSERT_TRUE(model->binding().state().emailTaken);
    ASSERT_TRUE(dialog->takenEmailLink()->isVisible());
    EXPECT_EQ(dialog->takenEmailLink()->text(), QStringLiteral("用该邮箱登录"));
    EXPECT_EQ(dialog->emailField()->error(), model->binding().state().emailError);
    // In the e-mail field's error line, at its trailing end beside the error, above the password.
    settle();
    const QRect link = inHost(dialog->takenEmailLink());
    const QRect error = inHost(dialog->emailField()->errorLabel());
    EXPECT_TRUE(inHost(dialog->emailField()).contains(link));
    EXPECT_GT(link.top(), inHost(dialog->emailField()->lineEdit()).bottom());
    EXPECT_LT(error.right(), link.left());
    EXPECT_EQ(link.right(), inHost(dialog->emailField()).right());
    EXPECT_LT(link.bottom(), inHost(dialog->passwordField()).top());
    grab(QStringLiteral("account-dialog-bind-email-taken"));
    click(dialog->takenEmailLink());
    EXPECT_EQ(loginsOpened, std::vector<bool>{false});
    EXPECT_EQ(overlay->dialog(), nullptr);
}

TEST_F(AccountModalOverlayTest, TheChangePasswordDialogShowsTheModelsErrorsAndItsLinkWorksWhileSaving) {
    start("a@example.com");
    model->password().start();
    ChangePasswordModal* dialog = overlay->changePasswordModal();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shownCard().width(), 420);
    EXPECT_EQ(shownCard().center(), host->rect().center());
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("修改密码"));
    EXPECT_EQ(dialog->oldPasswordField()->lineEdit()->placeholderText(), QStringLiteral("当前密码"));
    EXPECT_EQ(dialog->newPasswordField()->lineEdit()->placeholderText(), QStringLiteral("新密码"));
    EXPECT_EQ(dialog->confirmPasswordField()->lineEdit()->placeholderText(), QStringLiteral("再次输入新密码"));
    for (AccountTextField* field :
         {dialog->oldPasswordField(), dialog->newPasswordField(), dialog->confirmPasswordField()}) {
        EXPECT_TRUE(field->isSecure());
        EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(dialog->ruleLabel()->text(), AccountStrings::passwordRule());
    EXPECT_EQ(dialog->forgotLink()->text(), QStringLiteral("忘记当前密码？"));
    EXPECT_EQ(dialog->submitButton()->text(), QStringLiteral("保存"));
    EXPECT_EQ(dialog->submitButton()->height(), 44);
    EXPECT_FALSE(dialog->notice()->isVisible());
    grab(QStringLiteral("account-dialog-change-password"));

    // Return saves; the model's refusal shows under the current password.
    press(Qt::Key_Return);
    ASSERT_TRUE(model->password().state().oldPasswordError.has_value());
    EXPECT_EQ(dialog->oldPasswordField()->error(), model->password().state().oldPasswordError);
    EXPECT_TRUE(dialog->oldPasswordField()->errorLabel()->isVisible());
    grab(QStringLiteral("account-dialog-change-password-error"));
    // Typing clears it through the model.
    type(dialog->oldPasswordField(), QStringLiteral("Old12345"));
    EXPECT_FALSE(dialog->oldPasswordField()->error().has_value());

    account.changePasswordDelay = 5s;
    type(dialog->newPasswordField(), QStringLiteral("NewPass123"));
    type(dialog->confirmPasswordField(), QStringLiteral("NewPass123"));
    click(dialog->submitButton());
    ASSERT_TRUE(model->password().state().isChanging);
    EXPECT_TRUE(dialog->submitButton()->isBusy());
    press(Qt::Key_Escape);
    clickScrim();
    EXPECT_EQ(modalKind(), ModalKind::ChangePassword);
    EXPECT_TRUE(dialog->forgotLink()->isEnabled());
    click(dialog->forgotLink());
    EXPECT_EQ(loginsOpened, std::vector<bool>{true});
    EXPECT_EQ(modalKind(), std::nullopt);
    EXPECT_EQ(overlay->dialog(), nullptr);
}

// A notice that comes up in a sheet moves no field: a click aimed at a field
// before the notice still lands in it, and what is typed next goes there.
TEST_F(AccountModalOverlayTest, ANoticeInASheetMovesNoFieldFromUnderTheCursor) {
    struct Sheet {
        const char* name;
        std::function<void()> open;
        // The fields of the shown sheet, the last the one aimed at.
        std::function<std::vector<AccountTextField*>()> fields;
        std::function<void()> raiseNotice;
        std::function<InlineNotice*()> notice;
        std::function<QString()> typedIntoTarget;
    };
    const std::vector<Sheet> sheets = {
        {"bind e-mail: the code sent",
         [this] {
             config.fetched = AppConfig::resolved(
                 {{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
             start();
             test::runTask(model->binding().start());
         },
         [this] {
             BindEmailModal* d = overlay->bindEmailModal();
             return std::vector{d->emailField(), d->passwordField(), d->confirmPasswordField(), d->codeField()};
         },
         [this] {
             BindEmailModal* d = overlay->bindEmailModal();
             type(d->emailField(), QStringLiteral("new@example.com"));
             click(d->sendCodeLink());
             ASSERT_EQ(account.codeRequests, std::vector<std::string>{"new@example.com"});
         },
         [this] { return overlay->bindEmailModal()->notice(); }, [this] { return model->binding().state().code; }},
        {"change password: a failed save",
         [this] {
             start("a@example.com");
             account.changePasswordError = DomainError::network();
             model->password().start();
         },
         [this] {
             ChangePasswordModal* d = overlay->changePasswordModal();
             return std::vector{d->oldPasswordField(), d->newPasswordField(), d->confirmPasswordField()};
         },
         [this] {
             ChangePasswordModal* d = overlay->changePasswordModal();
             type(d->oldPasswordField(), QStringLiteral("Old12345"));
             type(d->newPasswordField(), QStringLiteral("NewPass123"));
             type(d->confirmPasswordField(), QStringLiteral("NewPass123"));
             click(d->submitButton());
         },
         [this] { return overlay->changePasswordModal()->notice(); },
         [this] { return model->password().state().confirmNewPassword; }},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        sheet.open();
        settle();
        ASSERT_NE(overlay->dialog(), nullptr);
        InlineNotice* notice = sheet.notice();
        ASSERT_FALSE(notice->isVisible());
        const std::vector<AccountTextField*> fields = sheet.fields();
        // Where each field's box stands on the screen.
        const auto box = [](const AccountTextField* field) {
            return QRect(field->mapToGlobal(field->boxRect().topLeft()), field->boxRect().size());
        };
        std::vector<QRect> before;
        for (const AccountTextField* field : fields) before.push_back(box(field));
        grab(QStringLiteral("account-sheet-notice-before-") + QString::number(&sheet - sheets.data()));

        sheet.raiseNotice();
        settle();
        ASSERT_TRUE(notice->isVisible());
        grab(QStringLiteral("account-sheet-notice-shown-") + QString::number(&sheet - sheets.data()));
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(box(fields[i]), before[i]) << fields[i]->lineEdit()->placeholderText().toStdString();
        EXPECT_TRUE(host->rect().contains(shownCard()));

        // The keyboard elsewhere, a click where the last field stood before
        // the notice takes it there, and the typed text lands in it.
        AccountTextField* target = fields.back();
        fields.front()->lineEdit()->setFocus();
        settle();
        const QString was = sheet.typedIntoTarget();
        clickAt(host->mapFromGlobal(before.back().center()));
        EXPECT_EQ(host->focusWidget(), target->lineEdit());
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_4, Qt::Key_2}) press(key);
        EXPECT_EQ(sheet.typedIntoTarget(), was + QStringLiteral("42"));
        stop();
    }
}

// An error or notice that comes or goes in a sheet moves no field or button:
// each stands where it stood, and a click aimed at the button before the
// change still presses it.
TEST_F(AccountModalOverlayTest, AnErrorOrNoticeThatComesOrGoesMovesNoFieldOrButton) {
    const auto passwordSheet = [this] {
        ChangePasswordModal* d = overlay->changePasswordModal();
        return std::vector<QWidget*>{d->oldPasswordField(), d->newPasswordField(), d->confirmPasswordField(),
                                     d->forgotLink(),       d->cancelButton(),     d->submitButton()};
    };
    const auto openPassword = [this](std::optional<DomainError> refusal) {
        start("a@example.com");
        account.changePasswordError = std::move(refusal);
        model->password().start();
        settle();
        ChangePasswordModal* d = overlay->changePasswordModal();
        type(d->oldPasswordField(), QStringLiteral("Old12345"));
        type(d->newPasswordField(), QStringLiteral("NewPass123"));
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> change;
        std::function<bool()> changed;                   // the error or notice came, or went
        std::function<std::vector<QWidget*>()> aimedAt;  // the submit button last
        std::function<std::size_t()> submits;
    };
    const auto bindSheet = [this] {
        BindEmailModal* d = overlay->bindEmailModal();
        return std::vector<QWidget*>{d->emailField(), d->passwordField(), d->confirmPasswordField(),
                                     d->cancelButton(), d->submitButton()};
    };
    // The bind sheet open and filled in while the settings, saying whether a
    // code is needed, answer 5 s later.
    std::shared_ptr<test::Launched<bool>> opening;
    const auto openBindingAnsweredLater = [this, &opening](bool codeRequired) {
        config.fetched = AppConfig::resolved(
            {{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(codeRequired)}}, std::nullopt, 0);
        config.clock = &clock;
        config.refreshDelay = 5s;
        opening = test::launch(test::completion(model->binding().start()));
        settle();
        BindEmailModal* d = overlay->bindEmailModal();
        ASSERT_NE(d, nullptr);
        type(d->emailField(), QStringLiteral("new@example.com"));
        type(d->passwordField(), QStringLiteral("NewPass123"));
        type(d->confirmPasswordField(), QStringLiteral("NewPass123"));
    };
    const std::vector<Case> cases = {
        {"password-current-wrong",
         [&] {
             openPassword(DomainError::business(3011, "x"));
             type(overlay->changePasswordModal()->confirmPasswordField(), QStringLiteral("NewPass123"));
         },
         [this] { click(overlay->changePasswordModal()->submitButton()); },
         [this] { return overlay->changePasswordModal()->oldPasswordField()->errorLabel()->isVisible(); },
         passwordSheet, [this] { return account.passwordChanges.size(); }},
        {"password-repeat-corrected",
         [&] {
             openPassword(std::nullopt);
             ChangePasswordModal* d = overlay->changePasswordModal();
             type(d->confirmPasswordField(), QStringLiteral("NewPass12"));
             click(d->submitButton());
             ASSERT_TRUE(d->confirmPasswordField()->errorLabel()->isVisible());
         },
         [this] { type(overlay->changePasswordModal()->confirmPasswordField(), QStringLiteral("3")); },
         [this] { return !overlay->changePasswordModal()->confirmPasswordField()->errorLabel()->isVisible(); },
         passwordSheet, [this] { return account.passwordChanges.size(); }},
        {"password-save-failed",
         [&] {
             openPassword(DomainError::network());
             type(overlay->changePasswordModal()->confirmPasswordField(), QStringLiteral("NewPass123"));
         },
         [this] { click(overlay->changePasswordModal()->submitButton()); },
         [this] { return overlay->changePasswordModal()->notice()->isVisible(); }, passwordSheet,
         [this] { return account.passwordChanges.size(); }},
        {"bind-email-taken",
         [this] {
             start();
             account.bindAnswer = DomainError::business(3001, "x");
             test::runTask(model->binding().start());
             settle();
             BindEmailModal* d = overlay->bindEmailModal();
             type(d->emailField(), QStringLiteral("taken@example.com"));
             type(d->passwordField(), QStringLiteral("NewPass123"));
             type(d->confirmPasswordField(), QStringLiteral("NewPass123"));
         },
         [this] { click(overlay->bindEmailModal()->submitButton()); },
         [this] {
             BindEmailModal* d = overlay->bindEmailModal();
             return d->emailField()->errorLabel()->isVisible() && d->takenEmailLink()->isVisible();
         },
         [this] {
             BindEmailModal* d = overlay->bindEmailModal();
             return std::vector<QWidget*>{d->emailField(), d->passwordField(), d->confirmPasswordField(),
                                          d->cancelButton(), d->submitButton()};
         },
         [this] { return account.binds.size(); }},
        // Whether a code is needed is learnt after the sheet opens.
        {"bind-email-code-field-comes",
         [&] {
             start();
             openBindingAnsweredLater(true);
             ASSERT_FALSE(overlay->bindEmailModal()->codeField()->isVisible());
         },
         [this] { clock.advance(5s); }, [this] { return overlay->bindEmailModal()->codeField()->isVisible(); },
         bindSheet,
         // A submit without the code is answered by the code's error.
         [this] { return account.binds.size() + (model->binding().state().codeError ? 1 : 0); }},
        {"bind-email-code-field-goes",
         [&] {
             config.refreshDelay = 0s;
             start();
             config.fetched = AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}},
                                                  std::nullopt, 0);
             test::runTask(model->binding().start());
             model->binding().dismiss();
             settle();
             openBindingAnsweredLater(false);
             ASSERT_TRUE(overlay->bindEmailModal()->codeField()->isVisible());
         },
         [this] { clock.advance(5s); }, [this] { return !overlay->bindEmailModal()->codeField()->isVisible(); },
         bindSheet, [this] { return account.binds.size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        settle();
        ASSERT_NE(overlay->dialog(), nullptr);
        ASSERT_FALSE(c.changed());
        const auto place = [this](const QWidget* w) {
            const auto* field = qobject_cast<const AccountTextField*>(w);
            return field ? QRect(field->mapTo(host.get(), field->boxRect().topLeft()), field->boxRect().size())
                         : inHost(w);
        };
        std::vector<QRect> before;
        for (const QWidget* w : c.aimedAt()) before.push_back(place(w));
        grab(QStringLiteral("account-sheet-") + QLatin1String(c.name) + QStringLiteral("-before"));

        c.change();
        settle();
        ASSERT_TRUE(c.changed());
        grab(QStringLiteral("account-sheet-") + QLatin1String(c.name) + QStringLiteral("-after"));
        const std::vector<QWidget*> aimed = c.aimedAt();
        for (std::size_t i = 0; i < aimed.size(); ++i)
            EXPECT_EQ(place(aimed[i]), before[i]) << aimed[i]->metaObject()->className() << " " << i;
        EXPECT_TRUE(host->rect().contains(shownCard()));

        // A click where the submit button stood before the change presses it.
        const std::size_t submitted = c.submits();
        clickAt(before.back().center());
        EXPECT_EQ(c.submits(), submitted + 1);
        stop();
    }
}

TEST_F(AccountModalOverlayTest, ABlockingMessageCoversTheDialogAndUncoversItUnchanged) {
    start("a@example.com");
    // The logout holds on the tunnel and then fails, so the account stays signed in.
    vpn.disconnectDelay = 5s;
    auth.logoutError = DomainError::network();
    model->closure().requestLogout();
    press(Qt::Key_Return);
    ASSERT_EQ(model->closure().state().blockingMessage, QStringLiteral("正在退出…"));
    ASSERT_NE(overlay->blockingOverlay(), nullptr);
    EXPECT_EQ(overlay->blockingOverlay()->messageLabel()->text(), QStringLiteral("正在退出…"));
    EXPECT_EQ(overlay->dialog(), nullptr);
    grab(QStringLiteral("account-dialog-logout-blocking"));
    // A dialog the model opens meanwhile is drawn beneath it and takes no key or click.
    model->closure().requestDelete();
    QWidget* dialog = overlay->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(overlay->children().indexOf(overlay->blockingOverlay()), overlay->children().indexOf(dialog));
    grab(QStringLiteral("account-dialog-blocking-over-dialog"));
    press(Qt::Key_Escape);
    clickScrim();
    EXPECT_EQ(modalKind(), ModalKind::ConfirmDelete);
    EXPECT_EQ(beneathShortcuts, 0);
    clock.advance(5s);
    settle();
    EXPECT_EQ(model->closure().state().blockingMessage, std::nullopt);
    EXPECT_EQ(overlay->blockingOverlay(), nullptr);
    // The same dialog, unchanged, and the keyboard back in it.
    EXPECT_EQ(overlay->dialog(), dialog);
    press(Qt::Key_Escape);
    EXPECT_EQ(modalKind(), std::nullopt);
}

}  // namespace
}  // namespace qiv
