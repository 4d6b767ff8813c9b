#pragma once

#include "ShellFeature/Pages/SidebarDestination.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

namespace qiv {

class SidebarTooltip;

// A destination's icon button in the collapsed sidebar, 48 × 42. While the
// pointer is over it a dark tooltip with the title and shortcut stands 58
// points to its right, over whatever lies there, taking no clicks. Selection
// is the checked state, which a click never changes. Main thread.
class CollapsedSidebarNavButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tooltipOffset = 58;

    CollapsedSidebarNavButton(SidebarDestination destination, bool isSelected, QWidget* parent = nullptr);
    ~CollapsedSidebarNavButton() override;

    SidebarDestination destination() const { return destination_; }
    void setSelected(bool selected) { setChecked(selected); }
    bool isHovering() const { return hovering_; }
    // The tooltip while shown, else nullptr.
    SidebarTooltip* tooltip() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void pointerEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void nextCheckState() override {}

private:
    void setHovering(bool hovering);

    SidebarDestination destination_;
    bool hovering_ = false;
    QPointer<SidebarTooltip> tooltip_;
};

}  // namespace qiv
