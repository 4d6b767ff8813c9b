#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>

namespace qiv {

// A plain-text label in a text style and colour, as the account screens write
// their texts; `wraps` breaks it onto as many lines as it needs.
QLabel* makeAccountLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
                         bool wraps = false);

// A one-line text that first shrinks its font, down to `minimumScale` of its
// size, to fit its width, and only then ends in "…"; text() keeps the whole.
class AccountShrinkingLabel : public QLabel {
    Q_OBJECT

public:
    struct Fit {
        QFont font;
        QString text;
    };

    AccountShrinkingLabel(const QString& text, double minimumScale, QWidget* parent = nullptr);

    // What is drawn in `width`: the font (never below the scale) and the text.
    static Fit fit(const QFont& font, const QString& text, int width, double minimumScale);
    Fit shown() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double minimumScale_;
};

// A one-line text cut by `mode` to the label's width, worked out again on
// each resize; text() keeps the whole and the size hint asks for all of it.
class AccountElidedLabel : public QLabel {
    Q_OBJECT

public:
    AccountElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    // What is drawn at the present width.
    const QString& shownText() const { return shown_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void elide();

    Qt::TextElideMode mode_;
    QString shown_;
};

}  // namespace qiv
