#include "QivBrowser/Lifecycle/MainWindow.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>

#include <utility>

namespace qiv {

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      frame_(new WindowFrame(*this)),
      engineSurface_(new EngineDrawingSurface(*this)) {
    setWindowTitle(title());
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    layOut();
}

void MainWindow::setContent(QWidget* content) {
    if (content == content_) return;
    delete content_;
    content_ = content;
    if (content != nullptr) {
        content->setParent(this);
        content->show();
    }
    layOut();
}

void MainWindow::setVisible(bool visible) {
    if (!visible && isVisible()) {
        // Maximised or full screen, the window state brings it back as it was.
        placeWhenHidden_.reset();
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) placeWhenHidden_ = geometry();
    } else if (visible && !isVisible() && placeWhenHidden_) {
        const QRect place = *std::exchange(placeWhenHidden_, std::nullopt);
        setGeometry(place);
        // Placed by us, also where Qt's record has not changed: a window that
        // only the window manager moved (the user's drag) is mapped without a
        // position of its own and placed anew, as a new window is.
        if (QWindow* native = windowHandle()) native->setPosition(place.topLeft());
    }
    QWidget::setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The owner decides: hide behind the tray, or quit through the coordinator.
    event->ignore();
    Q_EMIT closeRequested();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void MainWindow::layOut() {
    if (content_) content_->setGeometry(rect());
    // The frame over the content.
    frame_->layOut();
}

}  // namespace qiv
