#pragma once

#include <QtWidgets/QWidget>

class QVariantAnimation;

namespace qiv {

// The power ring's stroke while a connection is being made: the connecting
// gradient, 3.5 wide inside its bounds, turning once every 1.2 s while
// motion is allowed (VPNMotionEnabledKey) and at rest at 0 otherwise. It
// starts turning when shown and follows later changes of the motion switch.
// Not an accessibility element; clicks pass through it.
class ConnectingRingStroke : public QWidget {
    Q_OBJECT

public:
    explicit ConnectingRingStroke(QWidget* parent = nullptr);

    bool isSpinning() const { return spinning_; }
    // Degrees, clockwise.
    double rotation() const { return rotation_; }

    static constexpr int turnMilliseconds = 1200;
    static constexpr double lineWidth = 3.5;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QVariantAnimation* turn_;
    bool spinning_ = false;
    double rotation_ = 0;
};

}  // namespace qiv
