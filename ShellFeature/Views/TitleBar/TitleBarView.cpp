#include "ShellFeature/Views/TitleBar/TitleBarView.h"

#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/State/ShellState.h"

namespace qiv {

TitleBarView::TitleBarView(ShellState& state, QWidget* parent) : WindowDragArea(parent), state_(state) {
    setFixedHeight(int(ShellMetrics::titleBarHeight));
}

}  // namespace qiv
