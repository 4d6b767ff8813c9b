#pragma once

#include <QtCore/QString>

#include <functional>
#include <initializer_list>

class QVBoxLayout;
class QWidget;

namespace qiv {

class AccountButton;
class AccountModalContainer;
class AccountTextField;
class InlineNotice;

// What the form dialogs of the account pages (bind e-mail, change password)
// share: fields that hand each edit to the model, the cancel and submit row,
// and the lock the whole form is under while the model works. Main thread.
struct AccountModalForm {
    // The column of the dialog's body, `padding` in and `spacing` apart.
    static QVBoxLayout* column(QWidget& body, int padding, int spacing);

    // A field at the end of `column`; every edit goes to `onEdited`.
    static AccountTextField* addField(QVBoxLayout& column, const QString& placeholder, bool secure,
                                      std::function<void(const QString&)> onEdited);

    // Cancel on the brand tint and submit on the brand gradient, sharing the
    // width, after `extraSpace` more than the column's spacing.
    struct Buttons {
        AccountButton* cancel = nullptr;
        AccountButton* submit = nullptr;
    };
    static Buttons addButtons(QVBoxLayout& column, const QString& submitTitle, int extraSpace);

    // The fields that may show an error keep its line, so that an error
    // that comes or goes moves no field or button beneath.
    static void keepErrorLines(std::initializer_list<AccountTextField*> fields);

    // The form's notice, hidden until there is one: under the button row, so
    // that the card grows and shrinks below everything the user aims at.
    static InlineNotice* addNotice(QVBoxLayout& column);

    // While busy no field takes input, the dialog does not close and the
    // submit button turns; the keyboard stays inside the dialog.
    static void lock(AccountModalContainer& dialog, std::initializer_list<AccountTextField*> fields,
                     const Buttons& buttons, bool busy);
};

}  // namespace qiv
