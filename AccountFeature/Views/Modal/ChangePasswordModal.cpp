#include "AccountFeature/Views/Modal/ChangePasswordModal.h"

#include "AccountFeature/AccountCenterModel.h"
#include "AccountFeature/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

ChangePasswordModal::ChangePasswordModal(AccountCenterModel& model, QWidget* parent)
    : AccountModalContainer(
          width, true, [this] { cancel(); }, new QWidget, parent),
      model_(model) {
    QWidget* body = content();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    title_ = makeAccountLabel(AccountStrings::changePasswordTitle(), QivTypography::cardTitle, QivColors::Text::primary,
                              body, true);
    column->addWidget(title_);
    old_ = new AccountTextField(AccountStrings::changePasswordOldPlaceholder(), true, body);
    old_->onEdited = [this](const QString& text) { model_.setOldPassword(text); };
    column->addWidget(old_);
    new_ = new AccountTextField(AccountStrings::changePasswordNewPlaceholder(), true, body);
    new_->onEdited = [this](const QString& text) { model_.setNewPassword(text); };
    column->addWidget(new_);
    confirm_ = new AccountTextField(AccountStrings::changePasswordConfirmPlaceholder(), true, body);
    confirm_->onEdited = [this](const QString& text) { model_.setConfirmNewPassword(text); };
    column->addWidget(confirm_);

    rule_ =
        makeAccountLabel(AccountStrings::passwordRule(), QivTypography::caption, QivColors::Text::tertiary, body, true);
    column->addWidget(rule_);
    notice_ = new InlineNotice(QString(), true, body);
    column->addWidget(notice_);
    forgot_ = new AccountButton(AccountStrings::changePasswordForgot(),
                                AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium), body);
    connect(forgot_, &QAbstractButton::clicked, this, [this] { model_.forgotCurrentPassword(); });
    column->addWidget(forgot_, 0, Qt::AlignLeft);

    column->addSpacing(buttonRowExtraSpace);
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    cancel_ = new AccountButton(AccountStrings::cancel(),
                                AccountButtonStyle::secondary(AccountMetrics::dialogButtonHeight), body);
    submit_ = new AccountButton(AccountStrings::changePasswordSubmit(),
                                AccountButtonStyle::primary(AccountMetrics::dialogButtonHeight), body);
    row->addWidget(cancel_, 1);
    row->addWidget(submit_, 1);
    column->addLayout(row);
    connect(cancel_, &QAbstractButton::clicked, this, &ChangePasswordModal::cancel);
    connect(submit_, &QAbstractButton::clicked, this, &ChangePasswordModal::submit);
    setAccessibleName(AccountStrings::changePasswordTitle());

    connect(&model_, &AccountCenterModel::changed, this, &ChangePasswordModal::render);
    render();
}

void ChangePasswordModal::render() {
    const AccountCenterModel::PasswordForm& f = model_.state().password;
    const bool busy = f.isChanging;
    old_->setText(f.oldPassword);
    new_->setText(f.newPassword);
    confirm_->setText(f.confirmNewPassword);
    old_->setError(f.oldPasswordError);
    // Both new-password fields share one error, under the repetition.
    confirm_->setError(f.newPasswordError);
    for (AccountTextField* field : {old_, new_, confirm_}) field->setInputDisabled(busy);
    if (f.notice) notice_->setNotice(*f.notice, true);
    notice_->setVisible(f.notice.has_value());
    setDismissible(!busy);
    cancel_->setEnabled(!busy);
    submit_->setEnabled(!busy);
    submit_->setBusy(busy);
    // A field disabled under the focus must not let the keyboard out of the dialog.
    if (isVisible()) {
        const QWidget* focused = QApplication::focusWidget();
        if (!focused || !isAncestorOf(focused) || !focused->isEnabled()) setFocus(Qt::OtherFocusReason);
    }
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
    if (model_.state().password.isChanging) return;
    model_.dismissModal();
}

void ChangePasswordModal::submit() {
    if (model_.state().password.isChanging) return;
    spawn([model = QPointer<AccountCenterModel>(&model_)]() -> QCoro::Task<void> {
        if (model) co_await model->submitChangePassword();
    });
}

}  // namespace qiv
