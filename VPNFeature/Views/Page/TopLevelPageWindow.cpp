#include "VPNFeature/Views/Page/TopLevelPageWindow.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

namespace qiv {

TopLevelPageWindow* TopLevelPageWindow::of(QWidget* topLevel) {
    if (!topLevel) return nullptr;
    if (auto* existing = topLevel->findChild<TopLevelPageWindow*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TopLevelPageWindow(topLevel);
}

TopLevelPageWindow::TopLevelPageWindow(QWidget* topLevel) : VPNPageWindow(topLevel), widget_(topLevel) {
    topLevel->installEventFilter(this);
}

bool TopLevelPageWindow::isVisible() const {
    return widget_ && widget_->isVisible();
}

bool TopLevelPageWindow::isMinimized() const {
    return widget_ && widget_->isMinimized();
}

bool TopLevelPageWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::WindowStateChange:
            case QEvent::ActivationChange: Q_EMIT mayHaveComeIntoView(); break;
            default: break;
        }
    }
    return VPNPageWindow::eventFilter(watched, event);
}

}  // namespace qiv
