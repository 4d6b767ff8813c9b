#pragma once

#include "ShellFeature/Pages/SidebarDestination.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// A destination's row in the expanded sidebar, 203 × 42: its symbol and
// title, tinted and bold while selected; the whole row takes the click. The
// selection is shown as the button's checked state, which a click never
// changes: the sidebar sets it from the shell state. Main thread.
class SidebarNavRow : public QAbstractButton {
    Q_OBJECT

public:
    SidebarNavRow(SidebarDestination destination, bool isSelected, QWidget* parent = nullptr);

    SidebarDestination destination() const { return destination_; }
    void setSelected(bool selected) { setChecked(selected); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void pointerEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void nextCheckState() override {}

private:
    SidebarDestination destination_;
};

}  // namespace qiv
