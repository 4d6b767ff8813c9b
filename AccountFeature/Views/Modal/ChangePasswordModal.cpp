#include "AccountFeature/Views/Modal/ChangePasswordModal.h"

#include "AccountFeature/Center/PasswordChangeForm.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

ChangePasswordModal::ChangePasswordModal(PasswordChangeForm& form, QWidget* parent)
    : AccountModalContainer(
          width, true, [this] { cancel(); }, new QWidget, parent),
      form_(form) {
    QWidget* body = content();
    QVBoxLayout* column = AccountModalForm::column(*body, padding, spacing);

    title_ = makeAccountLabel(AccountStrings::changePasswordTitle(), QivTypography::cardTitle, QivColors::Text::primary,
                              body, true);
    column->addWidget(title_);
    old_ = AccountModalForm::addField(*column, AccountStrings::changePasswordOldPlaceholder(), true,
                                      [this](const QString& text) { form_.setOldPassword(text); });
    new_ = AccountModalForm::addField(*column, AccountStrings::changePasswordNewPlaceholder(), true,
                                      [this](const QString& text) { form_.setNewPassword(text); });
    confirm_ = AccountModalForm::addField(*column, AccountStrings::changePasswordConfirmPlaceholder(), true,
                                          [this](const QString& text) { form_.setConfirmNewPassword(text); });
    AccountModalForm::keepErrorLines({old_, confirm_});

    rule_ =
        makeAccountLabel(AccountStrings::passwordRule(), QivTypography::caption, QivColors::Text::tertiary, body, true);
    column->addWidget(rule_);
    forgot_ = new AccountButton(AccountStrings::changePasswordForgot(),
                                AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium), body);
    connect(forgot_, &QAbstractButton::clicked, this, [this] { form_.forgotCurrentPassword(); });
    column->addWidget(forgot_, 0, Qt::AlignLeft);

    buttons_ = AccountModalForm::addButtons(*column, AccountStrings::changePasswordSubmit(), buttonRowExtraSpace);
    notice_ = AccountModalForm::addNotice(*column);
    connect(buttons_.cancel, &QAbstractButton::clicked, this, &ChangePasswordModal::cancel);
    connect(buttons_.submit, &QAbstractButton::clicked, this, &ChangePasswordModal::submit);
    setAccessibleName(AccountStrings::changePasswordTitle());

    connect(&form_, &PasswordChangeForm::changed, this, &ChangePasswordModal::render);
    render();
}

void ChangePasswordModal::render() {
    const PasswordChangeForm::State& f = form_.state();
    const bool busy = f.isChanging;
    old_->setText(f.oldPassword);
    new_->setText(f.newPassword);
    confirm_->setText(f.confirmNewPassword);
    old_->setError(f.oldPasswordError);
    // Both new-password fields share one error, under the repetition.
    confirm_->setError(f.newPasswordError);
    if (f.notice) notice_->setNotice(*f.notice, true);
    notice_->setVisible(f.notice.has_value());
    AccountModalForm::lock(*this, {old_, new_, confirm_}, buttons_, busy);
}

void ChangePasswordModal::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape: cancel(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: submit(); break;
        default: break;
    }
    event->accept();
}

void ChangePasswordModal::cancel() {
    if (form_.state().isChanging) return;
    form_.dismiss();
}

void ChangePasswordModal::submit() {
    if (form_.state().isChanging) return;
    spawn([form = QPointer<PasswordChangeForm>(&form_)]() -> QCoro::Task<void> {
        if (form) co_await form->submit();
    });
}

}  // namespace qiv
