#pragma once

#include "VPNFeature/Views/Speedtest/SpeedButtonStyle.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// The start/stop button of the gauge card, 220 × 46, drawn in a
// SpeedButtonStyle; only its capsule takes clicks. Its shadow is painted by
// the card under it.
class SpeedButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SpeedButton(QWidget* parent = nullptr);

    const SpeedButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(SpeedButtonStyle style);
    void setTitle(const QString& title);

    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    SpeedButtonStyle style_;
};

}  // namespace qiv
