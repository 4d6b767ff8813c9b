#pragma once

#include <QtCore/QPointF>
#include <QtWidgets/QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace qiv {

// The speed dial: a 270° scale from 0 at the lower left to 1000 Mbps at the
// lower right, its track and ticks, the progress arc and needle of `needle`
// (neither while it is absent; no arc at 0 or below) and the hub, in a fixed
// 400 × 375 frame. The last scale label is `endLabel`. A new needle eases
// out over 0.25 s from the one drawn while the VPN screens may move, and is
// drawn at once otherwise. One element for accessibility. Main thread.
class SpeedGauge : public QWidget {
    Q_OBJECT

public:
    static constexpr int easeMilliseconds = 250;

    explicit SpeedGauge(QWidget* parent = nullptr);

    void set(std::optional<double> needle, const QString& endLabel);
    std::optional<double> needle() const { return needle_; }
    // What is drawn now: the needle, or a value on the way to it.
    std::optional<double> drawnNeedle() const { return drawn_; }
    const QString& endLabel() const { return endLabel_; }
    bool isEasing() const;

    // The direction of a speed on the scale, in degrees clockwise from +x.
    static double angle(double mbps);
    // The point `radius` from the centre in the direction `degrees`.
    static QPointF point(double radius, double degrees);
    // "尚未测速", or "当前速度 87.50 Mbps".
    static QString accessibleText(std::optional<double> needle);
    // Draws the dial in its own 400 × 375 space.
    static void paint(QPainter& painter, std::optional<double> needle, const QString& endLabel);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void settle();

    std::optional<double> needle_;
    std::optional<double> drawn_;
    QString endLabel_;
    QVariantAnimation* easing_;
};

}  // namespace qiv
