#pragma once

#include "VPNFeature/Views/Kit/VPNButtonStyle.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// A text button drawn in a VPNButtonStyle; its whole frame takes clicks.
// `dimmedOpacity` is the caller's fade for a disabled button (the style itself
// never changes when disabled); the pressed fade multiplies it.
class VPNButton : public QAbstractButton {
    Q_OBJECT

public:
    VPNButton(QString text, VPNButtonStyle style, QWidget* parent = nullptr);

    const VPNButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(VPNButtonStyle style);
    void setDimmedOpacity(double opacity);
    double dimmedOpacity() const { return dimmed_; }
    // What the button is drawn at now: pressed fade times the caller's dim.
    double drawnOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VPNButtonStyle style_;
    double dimmed_ = 1;
};

}  // namespace qiv
