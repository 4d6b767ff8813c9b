#pragma once

#include "AccountFeature/Views/Kit/AccountModalContainer.h"
#include "AccountFeature/Views/Modal/AccountModalForm.h"

class QLabel;
class QTimer;

namespace qiv {

class AccountButton;
class EmailBindingForm;
struct AccountCenterHooks;
class AccountTextField;
class InlineNotice;

// The dialog that binds an e-mail address and a password to the account, with
// an e-mailed code when the backend asks for one. It draws the binding form
// on every change of the form and once a second while shown, so the resend
// countdown follows the centre's clock; every button runs an operation of
// the form, the asynchronous ones as tasks it does not keep. While a binding
// runs the fields, both buttons, the scrim, Escape and Return are inert; the
// send-code link answers only to its countdown and its own request. The form
// and the hooks must outlive the dialog. Main thread.
class BindEmailModal : public AccountModalContainer {
    Q_OBJECT

public:
    static constexpr double width = 440;
    static constexpr int padding = 24;
    static constexpr int spacing = 12;
    static constexpr int buttonRowExtraSpace = 4;
    static constexpr int tickMilliseconds = 1000;

    BindEmailModal(EmailBindingForm& form, const AccountCenterHooks& hooks, QWidget* parent = nullptr);

    // Draws the form again at the clock's current time (what each tick does).
    void refresh();
    QTimer* ticker() const { return ticker_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    AccountTextField* emailField() const { return email_; }
    AccountButton* takenEmailLink() const { return takenLink_; }
    AccountTextField* passwordField() const { return password_; }
    AccountTextField* confirmPasswordField() const { return confirm_; }
    AccountTextField* codeField() const { return code_; }
    AccountButton* sendCodeLink() const { return sendCode_; }
    QLabel* ruleLabel() const { return rule_; }
    InlineNotice* notice() const { return notice_; }
    AccountButton* cancelButton() const { return buttons_.cancel; }
    AccountButton* submitButton() const { return buttons_.submit; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void cancel();
    void submit();
    void sendCode();

    EmailBindingForm& form_;
    const AccountCenterHooks& hooks_;
    QTimer* ticker_;
    QLabel* title_;
    QLabel* subtitle_;
    AccountTextField* email_;
    AccountButton* takenLink_;
    AccountTextField* password_;
    AccountTextField* confirm_;
    AccountTextField* code_;
    AccountButton* sendCode_;
    QLabel* rule_;
    InlineNotice* notice_;
    AccountModalForm::Buttons buttons_;
};

}  // namespace qiv
