#pragma once

#include "VPNFeature/Model/VPNPageWindow.h"

#include <QtCore/QPointer>

class QWidget;

namespace qiv {

// The VPN page's window over a top-level widget: visible is shown, minimised
// is the window state; a show, a change of the window state and a change of
// activation are the window events. One per top-level widget, its child, so
// it goes with the window. Main thread.
class TopLevelPageWindow final : public VPNPageWindow {
    Q_OBJECT

public:
    // The window of `topLevel`, made on first use.
    static TopLevelPageWindow* of(QWidget* topLevel);

    bool isVisible() const override;
    bool isMinimized() const override;
    QWidget* widget() const { return widget_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TopLevelPageWindow(QWidget* topLevel);

    QPointer<QWidget> widget_;
};

}  // namespace qiv
