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
// its parent's size and centres again when that changes. Once the card is
// shown, content that asks for another height (a notice appearing) keeps
// the card's top where it is and grows or shrinks it downward, moving up only
// as far as the scrim's bottom edge demands, so nothing above the change moves
// under the cursor. Takes ownership of `content`.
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
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Centred, or from the top it has when `keepTop`.
    void place(bool keepTop);

    double width_;
    QivModalCardStyle style_;
    std::function<void()> onDismiss_;
    QWidget* card_;
    QWidget* content_;
    bool pressedOnScrim_ = false;
    // The card stands where the user may be aiming at it: shown, with the
    // height of its polished content.
    bool standing_ = false;
};

}  // namespace qiv
