#include "ShellFeature/Views/Sidebar/SidebarNavRow.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "ShellFeature/Texts/ShellStrings.h"
#include "ShellFeature/Views/Sidebar/SidebarPainting.h"

#include <QtGui/QPainter>

namespace qiv {

namespace {
constexpr int sidebarNavRowSymbolPixels = 16;  // the 15-point symbol's box
}  // namespace

SidebarNavRow::SidebarNavRow(SidebarDestination destination, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), destination_(destination) {
    setCheckable(true);
    setChecked(isSelected);
    setText(title(destination));
    setAccessibleName(title(destination));
    setToolTip(title(destination) + ShellStrings::navShortcutOpen() + shortcutHint(destination) +
               ShellStrings::navShortcutClose());
    setFixedSize(ShellMetrics::expandedNavRowSize.toSize());
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

QSize SidebarNavRow::sizeHint() const {
    return ShellMetrics::expandedNavRowSize.toSize();
}

void SidebarNavRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    if (selected) SidebarPainting::selection(painter, QRectF(rect()));
    const QivColorToken colour = selected ? QivColors::Text::brand : QivColors::Text::secondary;
    const QRectF icon(ShellMetrics::navIconLeading, (height() - ShellMetrics::navIconSize) / 2, ShellMetrics::navIconSize,
                      ShellMetrics::navIconSize);
    SidebarPainting::symbol(painter, systemImage(destination_), colour, icon, sidebarNavRowSymbolPixels,
                            devicePixelRatioF());
    qivTextStyle(painter, selected ? QivTypography::bodyMedium : QivTypography::body);
    qivForeground(painter, colour);
    painter.drawText(QRectF(ShellMetrics::navLabelLeading, 0, width() - ShellMetrics::navLabelLeading, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void SidebarNavRow::enterEvent(QEnterEvent* event) {
    Q_EMIT pointerEntered();
    QAbstractButton::enterEvent(event);
}

}  // namespace qiv
