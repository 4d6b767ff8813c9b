#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QWidget>

class QPainter;
class QTimer;

namespace qiv {

// An indeterminate progress ring with a gap, in a small (inside a button) or
// the regular control size. It turns only while shown.
class AccountSpinner : public QWidget {
    Q_OBJECT

public:
    enum class Size { Small, Regular };

    static constexpr int smallSide = 16;
    static constexpr int regularSide = 32;

    AccountSpinner(Size size, QivColorToken tint, QWidget* parent = nullptr);

    bool isSpinning() const;
    int side() const { return side_; }
    int angle() const { return angle_; }

    // One frame of the ring, turned by `angle` degrees, in the square `box`
    // (for a spinner drawn as part of another widget).
    static void paintRing(QPainter& painter, const QRectF& box, QivColorToken tint, int angle);
    // The next frame's angle and how often frames come.
    static int nextAngle(int angle);
    static constexpr int frameInterval = 80;
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int side_;
    QivColorToken tint_;
    QTimer* timer_;
    int angle_ = 0;
};

}  // namespace qiv
