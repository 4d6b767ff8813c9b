#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QAbstractButton>

#include <functional>

namespace qiv {

// The green capsule at the start of the address field while the VPN is
// connected: a shield (a dot in the dark set) and the status text, always as
// wide as its whole text; a click calls `action` (the VPN page). 26 high.
// The palette must outlive it.
class VPNChip : public QAbstractButton {
    Q_OBJECT

public:
    VPNChip(const QString& text, bool dark, std::function<void()> action, const BrowserPalette& palette,
            QWidget* parent = nullptr);

    bool isDark() const { return dark_; }
    double padding() const { return dark_ ? 10 : 8; }
    double spacing() const { return dark_ ? 6 : 5; }
    double markerWidth() const { return dark_ ? 7 : 14; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override;

private:
    bool dark_;
    const BrowserPalette& palette_;
};

}  // namespace qiv
