#include "AccountFeature/Views/Modal/BindEmailModal.h"

#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"
#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace qiv {

BindEmailModal::BindEmailModal(EmailBindingForm& form, const AccountCenterHooks& hooks, QWidget* parent)
    : AccountModalContainer(
          width, true, [this] { cancel(); }, new QWidget, parent),
      form_(form),
      hooks_(hooks) {
    QWidget* body = content();
    QVBoxLayout* column = AccountModalForm::column(*body, padding, spacing);

    title_ = makeAccountLabel(AccountStrings::bindEmailTitle(), QivTypography::cardTitle, QivColors::Text::primary,
                              body, true);
    column->addWidget(title_);
    subtitle_ = makeAccountLabel(AccountStrings::bindEmailSubtitle(), QivTypography::caption,
                                 QivColors::Text::secondary, body, true);
    column->addWidget(subtitle_);

    email_ = AccountModalForm::addField(*column, AccountStrings::emailPlaceholder(), false,
                                        [this](const QString& text) { form_.setEmail(text); });
    takenLink_ = new AccountButton(AccountStrings::loginWithThisEmail(),
                                   AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::labelMedium), body);
    connect(takenLink_, &QAbstractButton::clicked, this, [this] { form_.loginWithTakenEmail(); });
    // Beside the error it answers, in the line kept for it.
    email_->setErrorAccessory(takenLink_);

    password_ = AccountModalForm::addField(*column, AccountStrings::bindPasswordPlaceholder(), true,
                                           [this](const QString& text) { form_.setPassword(text); });
    confirm_ = AccountModalForm::addField(*column, AccountStrings::bindConfirmPasswordPlaceholder(), true,
                                          [this](const QString& text) { form_.setConfirmPassword(text); });
    code_ = AccountModalForm::addField(*column, AccountStrings::verificationCodePlaceholder(), false,
                                       [this](const QString& text) { form_.setCode(text); });
    sendCode_ = new AccountButton(
        QString(), AccountButtonStyle::link(QivColors::Brand::focus, QivTypography::bodyMedium), nullptr);
    connect(sendCode_, &QAbstractButton::clicked, this, &BindEmailModal::sendCode);
    code_->setTrailing(sendCode_);
    // Whether a code is needed is learnt after the sheet opens: its field
    // keeps its place either way, so that coming or going it moves nothing.
    QSizePolicy codePolicy = code_->sizePolicy();
    codePolicy.setRetainSizeWhenHidden(true);
    code_->setSizePolicy(codePolicy);
    AccountModalForm::keepErrorLines({email_, confirm_, code_});

    rule_ =
        makeAccountLabel(AccountStrings::passwordRule(), QivTypography::caption, QivColors::Text::tertiary, body, true);
    column->addWidget(rule_);

    buttons_ = AccountModalForm::addButtons(*column, AccountStrings::bindSubmit(), buttonRowExtraSpace);
    notice_ = AccountModalForm::addNotice(*column);
    connect(buttons_.cancel, &QAbstractButton::clicked, this, &BindEmailModal::cancel);
    connect(buttons_.submit, &QAbstractButton::clicked, this, &BindEmailModal::submit);
    setAccessibleName(AccountStrings::bindEmailTitle());

    ticker_ = new QTimer(this);
    ticker_->setInterval(tickMilliseconds);
    connect(ticker_, &QTimer::timeout, this, &BindEmailModal::refresh);
    connect(&form_, &EmailBindingForm::changed, this, &BindEmailModal::render);
    render();
}

void BindEmailModal::refresh() {
    render();
}

void BindEmailModal::render() {
    const EmailBindingForm::State& f = form_.state();
    const bool busy = f.isBinding;
    email_->setText(f.email);
    password_->setText(f.password);
    confirm_->setText(f.confirmPassword);
    code_->setText(f.code);
    email_->setError(f.emailError);
    // Both password fields share one error, under the repetition.
    confirm_->setError(f.passwordError);
    code_->setError(f.codeError);
    takenLink_->setVisible(f.emailTaken);
    code_->setVisible(f.codeRequired);

    const std::int64_t wait = form_.resendCountdown(hooks_.clock->now());
    if (wait >= 1) {
        sendCode_->setLabel(AccountStrings::resetResendCountdown(wait));
    } else {
        sendCode_->setLabel(f.codeSent ? AccountStrings::resetResend() : AccountStrings::bindSendCode());
    }
    sendCode_->setEnabled(wait <= 0 && !f.isSendingCode);

    if (f.notice) notice_->setNotice(*f.notice, *f.notice != AccountStrings::codeSent());
    notice_->setVisible(f.notice.has_value());

    AccountModalForm::lock(*this, {email_, password_, confirm_, code_}, buttons_, busy);
}

void BindEmailModal::showEvent(QShowEvent* event) {
    AccountModalContainer::showEvent(event);
    ticker_->start();
    render();
}

void BindEmailModal::hideEvent(QHideEvent* event) {
    ticker_->stop();
    AccountModalContainer::hideEvent(event);
}

void BindEmailModal::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape: cancel(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: submit(); break;
        default: break;
    }
    event->accept();
}

void BindEmailModal::cancel() {
    if (form_.state().isBinding) return;
    form_.dismiss();
}

void BindEmailModal::submit() {
    if (form_.state().isBinding) return;
    spawn([form = QPointer<EmailBindingForm>(&form_)]() -> QCoro::Task<void> {
        if (form) co_await form->submit();
    });
}

void BindEmailModal::sendCode() {
    // The code comes next: the keyboard waits in its field, and the link that
    // turns inert while the request runs does not send it elsewhere.
    if (code_->isVisible()) code_->lineEdit()->setFocus(Qt::OtherFocusReason);
    spawn([form = QPointer<EmailBindingForm>(&form_)]() -> QCoro::Task<void> {
        if (form) co_await form->sendCode();
    });
}

}  // namespace qiv
