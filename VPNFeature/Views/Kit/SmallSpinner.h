#pragma once

#include <QtWidgets/QWidget>

class QTimer;

namespace qiv {

// The small progress indicator of a pin in flight: a ring with a gap. It
// turns only while shown and while the VPN screens may move; otherwise it
// stands still but is still drawn.
class SmallSpinner : public QWidget {
    Q_OBJECT

public:
    explicit SmallSpinner(QWidget* parent = nullptr);

    bool isSpinning() const;
    int angle() const { return angle_; }

    static constexpr int size = 16;
    static constexpr double diameter = 12;
    static constexpr double lineWidth = 1.8;

    QSize sizeHint() const override { return {size, size}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QTimer* timer_;
    int angle_ = 0;
};

}  // namespace qiv
