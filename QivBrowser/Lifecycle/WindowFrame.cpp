#include "QivBrowser/Lifecycle/WindowFrame.h"

#include "QivBrowser/Lifecycle/MainWindowChrome.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace qiv {
namespace {

// A strip along an edge or a corner that starts a resize by the window system.
class ResizeGrip final : public QWidget {
public:
    ResizeGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), edges_(edges) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(cursorFor(edges));
    }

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

WindowFrame::WindowFrame(QWidget& window) : WindowFrame(window, Features{}) {}

WindowFrame::WindowFrame(QWidget& window, Features features) : QObject(&window), window_(window) {
    using Role = WindowControlButton::Role;
    buttons_ = {new WindowControlButton(Role::Close, &window), new WindowControlButton(Role::Minimise, &window),
                features.maximise ? new WindowControlButton(Role::Maximise, &window) : nullptr};
    connect(closeButton(), &QAbstractButton::clicked, &window, &QWidget::close);
    connect(minimiseButton(), &QAbstractButton::clicked, &window, &QWidget::showMinimized);
    if (maximiseButton()) connect(maximiseButton(), &QAbstractButton::clicked, this, &WindowFrame::toggleMaximised);
    if (features.resize) {
        for (std::size_t i = 0; i < grips_.size(); ++i) grips_[i] = new ResizeGrip(Qt::Edges(gripEdges[i]), &window);
    }
    window.installEventFilter(this);
    layOut();
}

void WindowFrame::dress(QWidget& window) {
    dress(window, Features{});
}

void WindowFrame::dress(QWidget& window, Features features) {
    window.setWindowFlag(Qt::FramelessWindowHint);
    new WindowFrame(window, features);
    // The main window's chrome is the delegate's; this window keeps its own.
    auto* chrome = new MainWindowChrome(&window);
    chrome->attach(&window);
}

void WindowFrame::layOut() {
    const int w = window_.width();
    const int h = window_.height();
    const int g = resizeGrip;
    // Corners are squares twice the strip's width, so they are easy to hit.
    const int c = 2 * g;
    const std::array<QRect, 8> places{
        QRect(c, 0, w - 2 * c, g),     QRect(c, h - g, w - 2 * c, g), QRect(0, c, g, h - 2 * c),
        QRect(w - g, c, g, h - 2 * c), QRect(0, 0, c, c),             QRect(w - c, 0, c, c),
        QRect(0, h - c, c, c),         QRect(w - c, h - c, c, c),
    };
    // A maximised or full-screen window has no edge to drag.
    const bool resizable = !(window_.isMaximized() || window_.isFullScreen());
    for (std::size_t i = 0; i < grips_.size(); ++i) {
        if (!grips_[i]) continue;
        grips_[i]->setGeometry(places[i]);
        grips_[i]->setVisible(resizable);
        grips_[i]->raise();
    }
    for (WindowControlButton* button : buttons_) {
        if (button) button->raise();
    }
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
        layOut();
    }
    return QObject::eventFilter(watched, event);
}

void WindowFrame::toggleMaximised() {
    if (window_.isMaximized()) {
        window_.showNormal();
    } else {
        window_.showMaximized();
    }
}

}  // namespace qiv
