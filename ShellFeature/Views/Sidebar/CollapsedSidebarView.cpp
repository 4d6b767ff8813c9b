#include "ShellFeature/Views/Sidebar/CollapsedSidebarView.h"

#include "DesignKit/Tokens/PendingDesignValues.h"
#include "ShellFeature/State/ShellState.h"

#include <QtGui/QPainter>

namespace qiv {

CollapsedSidebarView::CollapsedSidebarView(ShellState& state, QWidget* parent)
    : WindowDragArea(parent), state_(state) {
    setFixedWidth(columnWidth);
    setAccessibleName(QStringLiteral("侧栏（已收起）"));
}

void CollapsedSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PendingDesignValues::collapsedSidebarBackground().token.color());
}

}  // namespace qiv
