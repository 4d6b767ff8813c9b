#pragma once

#include "AccountFeature/Views/Kit/AccountButtonStyle.h"
#include "DesignKit/Views/QivButton.h"

class QTimer;

namespace qiv {

// A design-kit button in an AccountButtonStyle. While busy a small spinner
// stands 8 points before the text and the pair is centred. Main thread.
class AccountButton : public QivButton {
    Q_OBJECT

public:
    static constexpr double spinnerGap = 8;

    AccountButton(QString text, AccountButtonStyle style, QWidget* parent = nullptr);

    const AccountButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(AccountButtonStyle style);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // The busy spinner turns while the button is shown.
    bool isSpinning() const;

    // Where the spinner (while busy) and the text go in a button of `bounds`.
    struct LabelPlacement {
        QRectF spinner;
        QRectF text;
    };
    static LabelPlacement placeLabel(QSizeF bounds, QSizeF textSize, bool busy);

protected:
    QSizeF leadingSize() const override;
    double leadingGap() const override { return spinnerGap; }
    void paintLeading(QPainter& painter, const QRectF& box, QivColorToken tint) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followSpinner();

    AccountButtonStyle style_;
    QTimer* spinnerTimer_;
    int spinnerAngle_ = 0;
    bool busy_ = false;
};

}  // namespace qiv
