#include "QivBrowser/Lifecycle/MainWindow.h"

#include <QtGui/QCloseEvent>

namespace qiv {

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), frame_(new WindowFrame(*this)) {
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
