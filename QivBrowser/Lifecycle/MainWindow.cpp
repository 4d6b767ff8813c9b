#include "QivBrowser/Lifecycle/MainWindow.h"

#include "QivBrowser/Lifecycle/WindowControlButton.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

namespace qiv {
namespace {

// A strip along an edge or a corner that starts a resize by the window system.
class ResizeGrip final : public QWidget {
public:
    ResizeGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), edges_(edges) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(cursorFor(edges));
    }

    Qt::Edges edges() const { return edges_; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            if (QWindow* handle = window()->windowHandle()) handle->startSystemResize(edges_);
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    static Qt::CursorShape cursorFor(Qt::Edges edges) {
        if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge)) {
            return Qt::SizeFDiagCursor;
        }
        if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge)) {
            return Qt::SizeBDiagCursor;
        }
        if (edges & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
        return Qt::SizeVerCursor;
    }

    Qt::Edges edges_;
};

constexpr std::array<Qt::Edges::Int, 8> gripEdges{
    Qt::TopEdge, Qt::BottomEdge, Qt::LeftEdge, Qt::RightEdge,
    Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge, Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge,
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(title());
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    using Role = WindowControlButton::Role;
    buttons_ = {new WindowControlButton(Role::Close, this), new WindowControlButton(Role::Minimise, this),
                new WindowControlButton(Role::Maximise, this)};
    connect(closeButton(), &QAbstractButton::clicked, this, &QWidget::close);
    connect(minimiseButton(), &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(maximiseButton(), &QAbstractButton::clicked, this, &MainWindow::toggleMaximised);
    for (std::size_t i = 0; i < grips_.size(); ++i) grips_[i] = new ResizeGrip(Qt::Edges(gripEdges[i]), this);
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

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) layOut();
}

void MainWindow::layOut() {
    if (content_) content_->setGeometry(rect());
    const int w = width();
    const int h = height();
    const int g = resizeGrip;
    // Corners are squares twice the strip's width, so they are easy to hit.
    const int c = 2 * g;
    const std::array<QRect, 8> places{
        QRect(c, 0, w - 2 * c, g),     QRect(c, h - g, w - 2 * c, g), QRect(0, c, g, h - 2 * c),
        QRect(w - g, c, g, h - 2 * c), QRect(0, 0, c, c),             QRect(w - c, 0, c, c),
        QRect(0, h - c, c, c),         QRect(w - c, h - c, c, c),
    };
    // A maximised or full-screen window has no edge to drag.
    const bool resizable = !(isMaximized() || isFullScreen());
    for (std::size_t i = 0; i < grips_.size(); ++i) {
        grips_[i]->setGeometry(places[i]);
        grips_[i]->setVisible(resizable);
        grips_[i]->raise();
    }
    for (WindowControlButton* button : buttons_) button->raise();
}

void MainWindow::toggleMaximised() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

}  // namespace qiv
