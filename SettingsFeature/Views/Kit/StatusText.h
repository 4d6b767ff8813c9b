#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QWidget>

namespace qiv {

// A one-line state in label-medium text of the caller's colour; a text
// longer than its width is cut with an ellipsis, never wrapped.
class StatusText : public QWidget {
    Q_OBJECT

public:
    StatusText(QString text, QivColorToken token, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QivColorToken token() const { return token_; }
    void setText(QString text);
    void setToken(QivColorToken token);
    // What is drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QivColorToken token_;
};

}  // namespace qiv
