#include "VPNFeature/Model/VPNPageVisibility.h"

namespace qiv {

void VPNPageVisibility::setWindow(VPNPageWindow* window) {
    // A window already gone reads as none.
    const VPNPageWindow* previous = window_;
    if (window == previous) return;
    window_ = window;
    QObject::disconnect(observation_);
    observation_ = {};
    observed_ = window;
    if (!window) return;
    observation_ = connect(window, &VPNPageWindow::mayHaveComeIntoView, this, &VPNPageVisibility::windowEvent);
    if (isOnScreen()) onBecameVisible();
}

bool VPNPageVisibility::isOnScreen() const {
    return shown_ && window_ && window_->isVisible() && !window_->isMinimized();
}

void VPNPageVisibility::windowEvent() {
    if (isOnScreen()) onBecameVisible();
}

}  // namespace qiv
