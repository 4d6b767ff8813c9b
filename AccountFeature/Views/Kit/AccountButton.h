#pragma once

#include "AccountFeature/Views/Kit/AccountButtonStyle.h"

#include <QtCore/QRectF>
#include <QtWidgets/QAbstractButton>

class QTimer;

namespace qiv {

// A text button drawn in an AccountButtonStyle; its whole frame takes clicks.
// While busy a small spinner stands 8 points before the text and the pair is
// centred. Main thread.
class AccountButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double spinnerGap = 8;

    AccountButton(QString text, AccountButtonStyle style, QWidget* parent = nullptr);

    const AccountButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(AccountButtonStyle style);
    // A different text only; the same text changes nothing.
    void setLabel(const QString& text);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // The busy spinner turns while the button is shown.
    bool isSpinning() const;
    // What the button is drawn at now.
    double drawnOpacity() const;

    // Where the spinner (while busy) and the text go in a button of `bounds`.
    struct LabelPlacement {
        QRectF spinner;
        QRectF text;
    };
    static LabelPlacement placeLabel(QSizeF bounds, QSizeF textSize, bool busy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSizeF textSize() const;
    void followSpinner();

    AccountButtonStyle style_;
    QTimer* spinnerTimer_;
    int spinnerAngle_ = 0;
    bool busy_ = false;
};

}  // namespace qiv
