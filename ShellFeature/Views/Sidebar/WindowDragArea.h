#pragma once

#include <QtWidgets/QWidget>

namespace qiv {

// A background that moves the window when dragged: a press on it, where no
// control lies above it, hands the drag to the window system as a title bar
// would. The sidebars and the title bar are drawn on one. Main thread.
class WindowDragArea : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // How many presses on the background asked the window system to move the window.
    int moveRequests() const { return moveRequests_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int moveRequests_ = 0;
};

}  // namespace qiv
