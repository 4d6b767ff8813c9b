#pragma once

#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

namespace qiv {

class ShellState;

// The sidebar while collapsed, a 76-point icon strip: the brand logo, one
// button per destination, the avatar at the foot. Draws from the state
// first, then follows `changed`. Main thread.
class CollapsedSidebarView : public WindowDragArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 76;

    explicit CollapsedSidebarView(ShellState& state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[maybe_unused]] ShellState& state_;
};

}  // namespace qiv
