#pragma once

#include "ShellFeature/Modal/ShellModalWindow.h"

#include <QtCore/QPointer>

class QWidget;

namespace qiv {

// The main window as the modal host sees it, over the top-level widget the
// modal scope sits in: the scope hands it to the host once it is in a shown
// window, and again on every change, so a window shown anew is picked up.
// Main thread.
class ShellModalWindowAnchor final : public ShellModalWindow {
    Q_OBJECT

public:
    using ShellModalWindow::ShellModalWindow;

    void setWindow(QWidget* window);
    QWidget* window() const { return window_; }

    bool isVisible() const override;
    bool anotherWindowIsActive() const override;
    QObject* focusedItem() const override;
    bool contains(const QObject* item) const override;
    void focus(QObject* item) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace qiv
