#pragma once

#include <QtGui/QPolygonF>
#include <QtWidgets/QFrame>

namespace qiv {

// The insecure-site warning as a popover: a pop-up window (a click anywhere
// else closes it) whose bubble, 260 wide with 14 of padding, holds the title
// and the wrapping body, with an arrow on its top edge pointing up at the
// badge and the float shadow around both. The window is the bubble grown by
// the shadow's reach and the arrow, so neither is cut. Colours are the kit's,
// the same in every window. Where nothing composites windows (X11 without a
// compositing manager) a clear margin would show black: the window is then the
// bubble and the arrow alone, cut to their outline, with square corners and no
// shadow.
class InsecureSiteDetail : public QFrame {
    Q_OBJECT

public:
    explicit InsecureSiteDetail(QWidget* parent);

    // Puts the arrow's tip at `tip` (global), the bubble centred under it but
    // kept inside `screen`; the arrow stays on the tip.
    void placeBelow(QPoint tip, QRect screen);

    // In the window's coordinates.
    QRect bubble() const;
    QPointF arrowTip() const;

    static QMargins shadowMargins();
    // The shadow's margins, or none when the window is opaque.
    QMargins margins() const;
    bool isOpaque() const { return opaque_; }

    static constexpr int bubbleWidth = 260;
    static constexpr int padding = 14;
    static constexpr int spacing = 6;
    static constexpr double arrowWidth = 18;
    static constexpr int arrowHeight = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPolygonF arrow() const;
    void cut();

    const bool opaque_;
    double arrowX_;
};

}  // namespace qiv
