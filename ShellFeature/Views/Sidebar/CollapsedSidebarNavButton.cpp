#include "ShellFeature/Views/Sidebar/CollapsedSidebarNavButton.h"

#include "DesignKit/Tokens/QivColors.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Sidebar/SidebarPainting.h"
#include "ShellFeature/Views/Sidebar/SidebarTooltip.h"

#include <QtGui/QPainter>

namespace qiv {

namespace {
constexpr int collapsedSidebarNavButtonSymbolPixels = 16;
}  // namespace

CollapsedSidebarNavButton::CollapsedSidebarNavButton(SidebarDestination destination, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), destination_(destination) {
    setCheckable(true);
    setChecked(isSelected);
    setText(title(destination));
    setAccessibleName(title(destination) + ShellStrings::navShortcutSeparator() + shortcutHint(destination));
    setFixedSize(ShellMetrics::collapsedNavRowSize.toSize());
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

CollapsedSidebarNavButton::~CollapsedSidebarNavButton() {
    delete tooltip_;
}

SidebarTooltip* CollapsedSidebarNavButton::tooltip() const {
    return tooltip_;
}

QSize CollapsedSidebarNavButton::sizeHint() const {
    return ShellMetrics::collapsedNavRowSize.toSize();
}

void CollapsedSidebarNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) SidebarPainting::selection(painter, QRectF(rect()));
    const QRectF icon(QPointF(rect().center()) - QPointF(ShellMetrics::navIconSize / 2, ShellMetrics::navIconSize / 2),
                      QSizeF(ShellMetrics::navIconSize, ShellMetrics::navIconSize));
    SidebarPainting::symbol(painter, systemImage(destination_),
                            isChecked() ? QivColors::Text::brand : QivColors::Text::secondary, icon,
                            collapsedSidebarNavButtonSymbolPixels, devicePixelRatioF());
}

void CollapsedSidebarNavButton::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    if (!hovering) {
        delete tooltip_;
        return;
    }
    // Over the whole window: the tooltip reaches past the sidebar's column.
    QWidget* top = window();
    auto* tooltip = new SidebarTooltip(title(destination_), shortcutHint(destination_), top);
    const QRect capsule = tooltip->capsule();
    const QPoint origin = mapTo(top, QPoint(tooltipOffset, (height() - capsule.height()) / 2));
    tooltip->move(origin - capsule.topLeft());
    tooltip->show();
    tooltip->raise();
    tooltip_ = tooltip;
}

void CollapsedSidebarNavButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    Q_EMIT pointerEntered();
    QAbstractButton::enterEvent(event);
}

void CollapsedSidebarNavButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void CollapsedSidebarNavButton::hideEvent(QHideEvent* event) {
    setHovering(false);
    QAbstractButton::hideEvent(event);
}

}  // namespace qiv
