#pragma once

#include "AccountFeature/Views/Kit/AccountModalContainer.h"
#include "AccountFeature/Views/Modal/AccountModalForm.h"

class QLabel;

namespace qiv {

class AccountButton;
class PasswordChangeForm;
class AccountTextField;
class InlineNotice;

// The dialog that changes the account's password: the current password, the
// new one twice. It draws the password form on every change of the form;
// its buttons run the form's operations, the saving as a task it does not
// keep. While a change runs the fields, both buttons, the scrim, Escape and
// Return are inert; "忘记当前密码？" still works. The form must outlive the
// dialog. Main thread.
class ChangePasswordModal : public AccountModalContainer {
    Q_OBJECT

public:
    static constexpr double width = 420;
    static constexpr int padding = 24;
    static constexpr int spacing = 12;
    static constexpr int buttonRowExtraSpace = 4;

    explicit ChangePasswordModal(PasswordChangeForm& form, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    AccountTextField* oldPasswordField() const { return old_; }
    AccountTextField* newPasswordField() const { return new_; }
    AccountTextField* confirmPasswordField() const { return confirm_; }
    QLabel* ruleLabel() const { return rule_; }
    InlineNotice* notice() const { return notice_; }
    AccountButton* forgotLink() const { return forgot_; }
    AccountButton* cancelButton() const { return buttons_.cancel; }
    AccountButton* submitButton() const { return buttons_.submit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void cancel();
    void submit();

    PasswordChangeForm& form_;
    QLabel* title_;
    AccountTextField* old_;
    AccountTextField* new_;
    AccountTextField* confirm_;
    QLabel* rule_;
    InlineNotice* notice_;
    AccountButton* forgot_;
    AccountModalForm::Buttons buttons_;
};

}  // namespace qiv
