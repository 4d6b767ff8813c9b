#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

namespace qiv {

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle) {
        ++moveRequests_;
        // Refused where the window manager cannot move windows; nothing else to do then.
        handle->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace qiv
