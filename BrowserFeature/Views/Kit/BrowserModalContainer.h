#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "DesignKit/Views/QivModalCard.h"

#include <functional>

namespace qiv {

// The frame of every browser dialog: the design kit's modal card with the
// browser's look, a card of `width` on the palette's panel colour with radius
// 24, 24 of padding and the float shadow, outlined in the palette's divider
// only in the dark set. Beyond the kit's scrim it answers Escape that nothing
// in the card used by calling `onDismiss` once. Takes ownership of `content`;
// the palette must outlive it.
class BrowserModalContainer : public QivModalCard {
    Q_OBJECT

public:
    BrowserModalContainer(double width, std::function<void()> onDismiss, QWidget* content,
                          const BrowserPalette& palette, QWidget* parent = nullptr);

    // 1 in the dark set, where the card would melt into the scrim; else 0.
    double outlineWidth() const { return palette_.isDark ? 1 : 0; }

    static constexpr double cornerRadius = 24;
    static constexpr int padding = 24;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const BrowserPalette& palette_;
};

}  // namespace qiv
