#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// The frame of every browser dialog: the modal scrim over the whole of its
// parent and, centred on it, a card of `width` as high as its content wants,
// on the palette's panel colour with radius 24 and the float shadow, outlined
// in the palette's divider only in the dark set. It takes every click and
// wheel turn, so nothing beneath it is reached. A click on the scrim, or
// Escape that nothing in the card used, calls `onDismiss` once; it never
// closes itself. Takes ownership of `content`; the palette must outlive it.
class BrowserModalContainer : public QWidget {
    Q_OBJECT

public:
    BrowserModalContainer(double width, std::function<void()> onDismiss, QWidget* content,
                          const BrowserPalette& palette, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QRect cardRect() const;
    // 1 in the dark set, where the card would melt into the scrim; else 0.
    double outlineWidth() const { return palette_.isDark ? 1 : 0; }

    static constexpr double cornerRadius = 24;
    static constexpr int padding = 24;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    double width_;
    std::function<void()> onDismiss_;
    const BrowserPalette& palette_;
    QWidget* card_;
    QWidget* content_;
    bool pressedOnScrim_ = false;
};

}  // namespace qiv
