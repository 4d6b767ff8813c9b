#pragma once

#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

namespace qiv {

class ShellState;

// The sidebar while expanded, in its 232-point column: brand header with the
// version line, one row per destination, the account row at the foot.
// Selects destinations and opens the account page through the state; draws
// from the state first, then follows `changed`. Main thread.
class ExpandedSidebarView : public WindowDragArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 232;

    ExpandedSidebarView(ShellState& state, QString appVersion, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[maybe_unused]] ShellState& state_;
    [[maybe_unused]] QString appVersion_;
};

}  // namespace qiv
