#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

namespace qiv {

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
    startedMove_ = false;
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle) {
        startedMove_ = handle->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace qiv
