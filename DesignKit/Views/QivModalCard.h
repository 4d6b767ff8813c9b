#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivShadowStyle.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// How a modal card looks: its fill, corner radius, the padding around the
// content, its shadow and an outline stroked inside its edge (none at width 0).
struct QivModalCardStyle {
    QivColorToken fill;
    double radius = 24;
    int padding = 0;
    QivShadowStyle shadow;
    QivColorToken outline;
    double outlineWidth = 0;

    friend bool operator==(const QivModalCardStyle&, const QivModalCardStyle&) = default;
};

// A dialog over a page: the modal scrim over the whole of its parent (or of
// itself when it has none) and, centred on it, a card of `width` as high as
// its content wants. The scrim takes every click and wheel turn, so nothing
// beneath it is reached; a click pressed and released on it calls `onDismiss`
// once, a click in the card never does. It never closes itself. It follows
// its parent's size and re-centres when the content asks for another height.
// Takes ownership of `content`.
class QivModalCard : public QWidget {
    Q_OBJECT

public:
    QivModalCard(double width, const QivModalCardStyle& style, std::function<void()> onDismiss, QWidget* content,
                 QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QWidget* card() const { return card_; }
    QRect cardRect() const;
    double cardWidth() const { return width_; }
    const QivModalCardStyle& cardStyle() const { return style_; }

protected:
    void dismiss();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    double width_;
    QivModalCardStyle style_;
    std::function<void()> onDismiss_;
    QWidget* card_;
    QWidget* content_;
    bool pressedOnScrim_ = false;
};

}  // namespace qiv
