#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

#include <optional>

namespace qiv {

// Where a piece of the toolbar is, for the window root to place something
// under it: the omnibox for the suggestion panel, the menu button for the
// menu. The first widget published wins while it lives; a later one only
// when none is there. The root reads the frame in its own coordinates.
class BrowserAnchorKey {
public:
    void publish(QWidget* widget) {
        if (!widget_) widget_ = widget;
    }
    QWidget* anchor() const { return widget_; }
    // The anchor's rectangle mapped into `root`; none without an anchor on screen.
    std::optional<QRectF> frameIn(const QWidget& root) const {
        if (!widget_ || !widget_->isVisible()) return std::nullopt;
        return QRectF(widget_->mapTo(&root, QPoint(0, 0)), widget_->size());
    }

private:
    QPointer<QWidget> widget_;
};

using OmniboxAnchorKey = BrowserAnchorKey;
using MenuButtonAnchorKey = BrowserAnchorKey;

}  // namespace qiv
