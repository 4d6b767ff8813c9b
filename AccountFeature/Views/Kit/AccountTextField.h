#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace qiv {

// A labelled input of the account screens: a box 46 high with radius 12
// holding the line edit and an optional accessory at its trailing end, and
// under it the field's error in red while there is one (an empty error counts:
// the border turns red and an empty line is kept). The box is filled with the
// card colour and outlined in the focus colour while the field has the focus,
// on the page colour with the default outline otherwise; an error keeps the
// danger outline either way. The caller owns the text: it is shown as given
// and every edit is handed to `onEdited`; Return runs `onSubmit`. A secret
// field hides its text unless revealed and keeps the input method away from
// it. Disabling stops input into the field only, not into the accessory.
// A field that keeps its error line holds that line while there is no error,
// so an error that comes or goes moves nothing beneath the field; a widget at
// the trailing end of that line (a link that goes with the error) comes and
// goes within it. Main thread.
class AccountTextField : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxSpacing = 6;
    static constexpr int horizontalPadding = 15;
    static constexpr int accessorySpacing = 8;

    AccountTextField(QString placeholder, bool secure, QWidget* parent = nullptr);

    std::function<void(const QString&)> onEdited;
    std::function<void()> onSubmit;

    // A different text only, so the cursor stays where it is while typing.
    void setText(const QString& text);
    QString text() const;
    void setError(const std::optional<QString>& error);
    const std::optional<QString>& error() const { return error_; }
    void setRevealed(bool revealed);
    bool isRevealed() const { return revealed_; }
    bool isSecure() const { return secure_; }
    void setInputDisabled(bool disabled);
    // Takes ownership; replaces any earlier accessory.
    void setTrailing(QWidget* accessory);
    QWidget* trailing() const { return trailing_; }
    void setKeepsErrorLine(bool keeps);
    // At the trailing end of the error line; takes ownership, once. Its
    // visibility is the caller's; hidden, it keeps its room.
    void setErrorAccessory(QWidget* accessory);

    QLineEdit* lineEdit() const { return edit_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QRect boxRect() const;
    bool hasFocusInside() const { return focused_; }

    // The box's outline and fill for its state.
    static QivColorToken borderColour(bool hasError, bool focused);
    static QivColorToken fillColour(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Box;

    void follow();

    bool secure_;
    bool revealed_ = false;
    bool focused_ = false;
    std::optional<QString> error_;
    Box* box_;
    QLineEdit* edit_;
    QWidget* trailing_ = nullptr;
    QLabel* errorLabel_;
    QHBoxLayout* errorLine_;
};

}  // namespace qiv
