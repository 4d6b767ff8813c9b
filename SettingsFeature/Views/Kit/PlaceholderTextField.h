#pragma once

#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace qiv {

class TextCompositionObserver;

// A plain single-line text field that draws its own placeholder, in the
// tertiary colour and the field's style, only while the text is empty and no
// input method is composing in it, so the placeholder never lies under marked
// text. The placeholder takes no clicks (they reach the field) and is cut to
// one line. Every edit reaches `onEdited` as typed; the field keeps nothing
// the owner does not set (setText). Its accessible name is the placeholder.
class PlaceholderTextField : public QWidget {
    Q_OBJECT

public:
    PlaceholderTextField(const QString& placeholder, const QivTextStyle& style,
                         std::function<void(const QString&)> onEdited, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QString text() const;
    // The owner's text; the caret stays where it was when the text is the same.
    void setText(const QString& text);
    bool isComposing() const { return composing_; }
    bool showsPlaceholder() const;

private:
    void follow();

    QLineEdit* field_;
    QLabel* placeholder_;
    TextCompositionObserver* observer_;
    std::function<void(const QString&)> onEdited_;
    bool composing_ = false;
};

}  // namespace qiv
