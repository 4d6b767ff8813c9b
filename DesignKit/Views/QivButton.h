#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivGradientToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtWidgets/QAbstractButton>

#include <optional>

namespace qiv {

// How a button looks: its text, its frame (full width at a height, or
// the label's own size), its background and how far it fades while pressed.
// No style changes its look when disabled: callers dim disabled buttons
// (QivButton::setDimmedOpacity).
struct QivButtonStyle {
    QivTextStyle text;
    QivColorToken textColour;
    std::optional<double> height;  // none: the label's own size
    std::optional<QivColorToken> fill;
    std::optional<QivGradientToken> gradient;  // drawn instead of `fill` when set
    double radius = 0;
    double pressedOpacity = 1;

    bool isFullWidth() const { return height.has_value(); }

    bool operator==(const QivButtonStyle&) const = default;
};

// A text button drawn in a QivButtonStyle; its whole frame takes clicks.
// `dimmedOpacity` is the caller's fade for a disabled button (the style itself
// never changes when disabled); the pressed fade multiplies it.
class QivButton : public QAbstractButton {
    Q_OBJECT

public:
    QivButton(QString text, QivButtonStyle style, QWidget* parent = nullptr);

    const QivButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(QivButtonStyle style);
    void setDimmedOpacity(double opacity);
    double dimmedOpacity() const { return dimmed_; }
    // What the button is drawn at now: pressed fade times the caller's dim.
    double drawnOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QivButtonStyle style_;
    double dimmed_ = 1;
};

}  // namespace qiv
