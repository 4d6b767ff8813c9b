#pragma once

#include "ShellFeature/Views/Sidebar/WindowDragArea.h"

namespace qiv {

class ShellState;

// The bar over the page: the sidebar toggle, the page title with a link to
// its parent page, and the global search field on every destination but the
// browser. 42 points high; its empty parts move the window. Draws from the
// state first, then follows `changed`. Main thread.
class TitleBarView : public WindowDragArea {
    Q_OBJECT

public:
    explicit TitleBarView(ShellState& state, QWidget* parent = nullptr);

private:
    [[maybe_unused]] ShellState& state_;
};

}  // namespace qiv
