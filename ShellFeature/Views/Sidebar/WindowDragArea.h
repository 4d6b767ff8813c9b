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

    // Whether the last press started a window move (for tests; the window system may refuse).
    bool startedMove() const { return startedMove_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool startedMove_ = false;
};

}  // namespace qiv
