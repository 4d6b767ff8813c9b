#pragma once

#include "ShellFeature/Pages/DesignFrame.h"

#include <QtWidgets/QWidget>

namespace qiv {

// The stand-in for a VPN screen that is not built yet (the node pages): the
// page's code, subject and delivery line centred on a card with the page
// radius, as the shell's own placeholder shows them. A development screen;
// the finished application shows none. Main thread.
class VPNPageStandIn : public QWidget {
    Q_OBJECT

public:
    explicit VPNPageStandIn(DesignFrame frame, QWidget* parent = nullptr);

    DesignFrame frame() const { return frame_; }
    // The three lines, top to bottom.
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesignFrame frame_;
    QStringList lines_;
};

}  // namespace qiv
