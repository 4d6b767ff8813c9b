#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// How the switch's track looks while off (on, it is always the brand
// gradient with no border).
struct QivToggleStyle {
    QivColorToken offFill;
    QivColorToken offBorder;

    // The muted track outlined by the default border.
    static QivToggleStyle standard();

    friend bool operator==(const QivToggleStyle&, const QivToggleStyle&) = default;
};

// The kit's on/off switch: a 42 × 24 capsule track (the widget leaves room
// around it for the knob's shadow), filled with the brand
// gradient while on and with the style's off colours while off, and a 20-point
// card-coloured knob with a faint shadow at the trailing end while on, the
// leading end while off. Only the capsule takes clicks. It never flips itself:
// a click emits `clicked` and the owner sets the state its model then holds
// (`setChecked`). Disabled, it is drawn at 0.45 opacity. Accessibility reads
// its name and "开" or "关".
class QivToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit QivToggle(const QString& accessibleName, const QivToggleStyle& style = QivToggleStyle::standard(),
                       QWidget* parent = nullptr);

    const QivToggleStyle& style() const { return style_; }
    // The capsule and the knob's circle, in the widget's coordinates.
    QRectF track() const;
    QRectF knob() const;
    // Room around the track for the knob's shadow: the widget is the track
    // grown by these.
    static QMargins shadowRoom();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int trackWidth = 42;
    static constexpr int trackHeight = 24;
    static constexpr qreal knobDiameter = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override;
    void nextCheckState() override {}
    void checkStateSet() override;

private:
    QivToggleStyle style_;
};

}  // namespace qiv
