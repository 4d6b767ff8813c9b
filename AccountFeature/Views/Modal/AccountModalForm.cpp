#include "AccountFeature/Views/Modal/AccountModalForm.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "AccountFeature/Views/Kit/AccountModalContainer.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Kit/InlineNotice.h"

#include <QtWidgets/QBoxLayout>

namespace qiv {

QVBoxLayout* AccountModalForm::column(QWidget& body, int padding, int spacing) {
    auto* column = new QVBoxLayout(&body);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    return column;
}

AccountTextField* AccountModalForm::addField(QVBoxLayout& column, const QString& placeholder, bool secure,
                                             std::function<void(const QString&)> onEdited) {
    auto* field = new AccountTextField(placeholder, secure, column.parentWidget());
    field->onEdited = std::move(onEdited);
    column.addWidget(field);
    return field;
}

AccountModalForm::Buttons AccountModalForm::addButtons(QVBoxLayout& column, const QString& submitTitle,
                                                       int extraSpace) {
    QWidget* body = column.parentWidget();
    column.addSpacing(extraSpace);
    auto* row = new QHBoxLayout;
    row->setSpacing(column.spacing());
    Buttons buttons;
    buttons.cancel = new AccountButton(AccountStrings::cancel(),
                                       AccountButtonStyle::secondary(AccountMetrics::dialogButtonHeight), body);
    buttons.submit =
        new AccountButton(submitTitle, AccountButtonStyle::primary(AccountMetrics::dialogButtonHeight), body);
    row->addWidget(buttons.cancel, 1);
    row->addWidget(buttons.submit, 1);
    column.addLayout(row);
    return buttons;
}

void AccountModalForm::keepErrorLines(std::initializer_list<AccountTextField*> fields) {
    for (AccountTextField* field : fields) field->setKeepsErrorLine(true);
}

InlineNotice* AccountModalForm::addNotice(QVBoxLayout& column) {
    auto* notice = new InlineNotice(QString(), true, column.parentWidget());
    notice->hide();
    column.addWidget(notice);
    return notice;
}

void AccountModalForm::lock(AccountModalContainer& dialog, std::initializer_list<AccountTextField*> fields,
                            const Buttons& buttons, bool busy) {
    for (AccountTextField* field : fields) field->setInputDisabled(busy);
    dialog.setDismissible(!busy);
    buttons.cancel->setEnabled(!busy);
    buttons.submit->setEnabled(!busy);
    buttons.submit->setBusy(busy);
    // A field disabled under the focus must not let the keyboard out of the dialog.
    // The window's own focus widget: the application has none while the window is inactive,
    // and the dialog must not take the keyboard back from a field clicked meanwhile.
    if (dialog.isVisible()) {
        const QWidget* focused = dialog.window()->focusWidget();
        if (!focused || !dialog.isAncestorOf(focused) || !focused->isEnabled()) dialog.setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace qiv
