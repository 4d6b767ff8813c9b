#pragma once

#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"
#include "AccountFeature/Views/Kit/BlockingProgressOverlay.h"
#include "AccountFeature/Views/Login/LoginWindowContent.h"
#include "DesignKit/Tokens/QivTextStyle.h"
#include "DesignKit/Views/QivShrinkingLabel.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QShortcut;
class QTimer;
class QWindow;

namespace qiv {

class AccountButton;
class AccountCheckbox;
class AccountSession;
class AccountSymbolButton;
class AccountTextField;
class InlineNotice;
class LoginBrandPanel;
class LoginModel;
class LoginTab;

// The whole content of the login window: the brand panel and the form column,
// where the user signs in with e-mail and password or resets the password by
// code, accepts the agreement, or continues with a new account. It keeps no
// state of its own: it draws the model (LoginWindowContent) first, then on
// every change of the model or the session, and once a second while shown so
// that the countdowns follow the model's clock; every click or Return runs a
// model operation as a task it does not keep. A prompt of the model is a
// confirmation dialog over the window; a sign-in of the recovery context is
// covered by the blocking overlay. Escape closes the window in the
// switch-account context while no prompt is shown; a press on the background
// moves the window. The model and the session must outlive the view. Main
// thread.
class LoginWindowView : public QWidget {
    Q_OBJECT

public:
    static constexpr int tickMilliseconds = 1000;

    LoginWindowView(LoginModel& model, AccountSession& session, std::optional<QUrl> termsURL,
                    std::optional<QUrl> privacyURL, std::function<void(const QUrl&)> openURL,
                    std::function<void()> onClose, QWidget* parent = nullptr);
    ~LoginWindowView() override;

    // The links change in place; nothing else is drawn again.
    void setLegalURLs(std::optional<QUrl> termsURL, std::optional<QUrl> privacyURL);
    // Moves the window by the window system; a test puts its own here.
    std::function<void(QWindow&)> startSystemMove;

    LoginModel& model() const { return model_; }
    const LoginWindowContent& content() const { return content_; }
    // Draws the model again at its clock's current time (what each tick does).
    void refresh();
    QTimer* ticker() const { return ticker_; }

    LoginBrandPanel* brandPanel() const { return brand_; }
    QWidget* formColumn() const { return column_; }
    QivShrinkingLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    InlineNotice* deletionNotice() const { return deletionNotice_; }
    QWidget* loginForm() const { return loginForm_; }
    QWidget* resetForm() const { return resetForm_; }
    LoginTab* tab() const { return tab_; }
    AccountTextField* emailField() const { return email_; }
    AccountTextField* passwordField() const { return password_; }
    AccountSymbolButton* eyeButton() const { return eye_; }
    InlineNotice* warningNotice() const { return warning_; }
    InlineNotice* loginNotice() const { return loginNotice_; }
    AccountButton* submitButton() const { return submit_; }
    QLabel* hintLabel() const { return hint_; }
    AccountButton* forgotLink() const { return forgot_; }
    AccountButton* continueLink() const { return continue_; }
    QLabel* footnoteLabel() const { return footnote_; }
    AccountTextField* resetEmailField() const { return resetEmail_; }
    AccountButton* sendCodeLink() const { return sendCode_; }
    AccountTextField* codeField() const { return code_; }
    AccountTextField* newPasswordField() const { return newPassword_; }
    AccountTextField* confirmPasswordField() const { return confirmPassword_; }
    QLabel* ruleLabel() const { return rule_; }
    InlineNotice* resetNotice() const { return resetNotice_; }
    AccountButton* resetSubmitButton() const { return resetSubmit_; }
    AccountButton* backLink() const { return back_; }
    QWidget* agreementRow() const { return agreement_; }
    AccountCheckbox* agreementCheckbox() const { return checkbox_; }
    AccountButton* termsLink() const { return termsLink_; }
    QLabel* termsText() const { return termsText_; }
    AccountButton* privacyLink() const { return privacyLink_; }
    QLabel* privacyText() const { return privacyText_; }
    AccountConfirmDialog* promptDialog() const { return prompt_; }
    BlockingProgressOverlay* blockingOverlay() const { return blocking_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void build();
    QWidget* buildLoginForm();
    QWidget* buildResetForm();
    QWidget* buildAgreementRow();
    AccountButton* makeLink(const QString& title, const QivTextStyle& style, QWidget* parent);
    void render();
    void renderPrompt();
    void renderBlocking();
    void renderLegalLinks();

    // The model's operations, each started as a task nobody keeps.
    void submit();
    void sendResetCode();
    void confirmReset();
    void confirmPrompt();

    LoginModel& model_;
    AccountSession& session_;
    std::optional<QUrl> termsURL_;
    std::optional<QUrl> privacyURL_;
    std::function<void(const QUrl&)> openURL_;
    std::function<void()> onClose_;
    LoginWindowContent content_;
    bool rendered_ = false;

    QTimer* ticker_ = nullptr;
    QShortcut* escape_ = nullptr;
    LoginBrandPanel* brand_ = nullptr;
    QWidget* column_ = nullptr;
    QWidget* columnContent_ = nullptr;
    QivShrinkingLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* deletionHolder_ = nullptr;
    InlineNotice* deletionNotice_ = nullptr;
    QWidget* loginForm_ = nullptr;
    LoginTab* tab_ = nullptr;
    AccountTextField* email_ = nullptr;
    AccountTextField* password_ = nullptr;
    AccountSymbolButton* eye_ = nullptr;
    InlineNotice* warning_ = nullptr;
    InlineNotice* loginNotice_ = nullptr;
    AccountButton* submit_ = nullptr;
    QLabel* hint_ = nullptr;
    AccountButton* forgot_ = nullptr;
    AccountButton* continue_ = nullptr;
    QLabel* footnote_ = nullptr;
    QWidget* resetForm_ = nullptr;
    AccountTextField* resetEmail_ = nullptr;
    AccountButton* sendCode_ = nullptr;
    AccountTextField* code_ = nullptr;
    AccountTextField* newPassword_ = nullptr;
    AccountTextField* confirmPassword_ = nullptr;
    QLabel* rule_ = nullptr;
    InlineNotice* resetNotice_ = nullptr;
    AccountButton* resetSubmit_ = nullptr;
    AccountButton* back_ = nullptr;
    QWidget* agreement_ = nullptr;
    AccountCheckbox* checkbox_ = nullptr;
    AccountButton* termsLink_ = nullptr;
    QLabel* termsText_ = nullptr;
    AccountButton* privacyLink_ = nullptr;
    QLabel* privacyText_ = nullptr;
    QPointer<AccountConfirmDialog> prompt_;
    QPointer<BlockingProgressOverlay> blocking_;
};

}  // namespace qiv
