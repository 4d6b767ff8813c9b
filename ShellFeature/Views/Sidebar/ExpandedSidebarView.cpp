#include "ShellFeature/Views/Sidebar/ExpandedSidebarView.h"

#include "DesignKit/Tokens/QivColors.h"
#include "ShellFeature/State/ShellState.h"

#include <QtGui/QPainter>

namespace qiv {

ExpandedSidebarView::ExpandedSidebarView(ShellState& state, QString appVersion, QWidget* parent)
    : WindowDragArea(parent), state_(state), appVersion_(std::move(appVersion)) {
    setFixedWidth(columnWidth);
    setAccessibleName(QStringLiteral("侧栏"));
}

void ExpandedSidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QivColors::Background::card.color());
}

}  // namespace qiv
