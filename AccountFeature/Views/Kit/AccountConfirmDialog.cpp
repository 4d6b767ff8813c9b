#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

AccountConfirmDialog::AccountConfirmDialog(Content content, std::function<void()> onCancel,
                                           std::function<void()> onConfirm, QWidget* parent)
    : AccountModalContainer(AccountMetrics::modalWidth, true, [this] { cancel(); }, new QWidget, parent),
      content_(std::move(content)),
      onCancel_(std::move(onCancel)),
      onConfirm_(std::move(onConfirm)) {
    QWidget* body = this->content();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    title_ = makeAccountLabel(content_.title, QivTypography::cardTitle, QivColors::Text::primary, body, true);
    message_ = makeAccountLabel(content_.message, QivTypography::body, QivColors::Text::secondary, body, true);
    column->addWidget(title_);
    column->addWidget(message_);
    column->addSpacing(buttonRowExtraSpace);
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    cancel_ = new AccountButton(AccountStrings::cancel(),
                                AccountButtonStyle::secondary(AccountMetrics::confirmButtonHeight), body);
    confirm_ = new AccountButton(content_.confirmTitle,
                                 content_.destructive ? AccountButtonStyle::danger()
                                                      : AccountButtonStyle::primary(AccountMetrics::confirmButtonHeight),
                                 body);
    // Both stretch and share the row.
    row->addWidget(cancel_, 1);
    row->addWidget(confirm_, 1);
    column->addLayout(row);
    confirm_->setEnabled(content_.confirmEnabled);
    connect(cancel_, &QAbstractButton::clicked, this, &AccountConfirmDialog::cancel);
    connect(confirm_, &QAbstractButton::clicked, this, &AccountConfirmDialog::confirm);
    setAccessibleName(content_.title);
}

void AccountConfirmDialog::setConfirmTitle(const QString& title) {
    content_.confirmTitle = title;
    confirm_->setLabel(title);
}

void AccountConfirmDialog::setConfirmEnabled(bool enabled) {
    content_.confirmEnabled = enabled;
    confirm_->setEnabled(enabled);
}

void AccountConfirmDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape: cancel(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: confirm(); break;
        default: break;
    }
    event->accept();
}

void AccountConfirmDialog::cancel() {
    if (onCancel_) onCancel_();
}

void AccountConfirmDialog::confirm() {
    if (content_.confirmEnabled && onConfirm_) onConfirm_();
}

}  // namespace qiv
