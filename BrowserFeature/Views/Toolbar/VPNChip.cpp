#include "BrowserFeature/Views/Toolbar/VPNChip.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

constexpr double vpnChipDotSize = 7;
constexpr double shieldSize = 12;

}  // namespace

VPNChip::VPNChip(const QString& text, bool dark, std::function<void()> action, const BrowserPalette& palette,
                 QWidget* parent)
    : QAbstractButton(parent), dark_(dark), palette_(palette) {
    setText(text);
    setAccessibleName(text);
    setToolTip(BrowserStrings::vpnChipTooltip());
    setCursor(Qt::PointingHandCursor);
    setFont(QivTypography::microMedium.font());
    // The address text gives way; the chip never shrinks.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

QSize VPNChip::sizeHint() const {
    const double textWidth = QFontMetricsF(QivTypography::microMedium.font()).horizontalAdvance(text());
    return {int(std::ceil(2 * padding() + markerWidth() + spacing() + textWidth)), int(BrowserMetrics::vpnChipHeight)};
}

bool VPNChip::hitButton(const QPoint& point) const {
    QPainterPath capsule;
    const QRectF bounds(rect());
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    return capsule.contains(QPointF(point) + QPointF(0.5, 0.5));
}

void VPNChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette_.vpnChipBackground.color());
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    const double middle = bounds.center().y();
    const double markerLeft = padding();
    if (dark_) {
        painter.setBrush(QivColors::Status::success.color());
        painter.drawEllipse(QRectF(markerLeft, middle - vpnChipDotSize / 2, vpnChipDotSize, vpnChipDotSize));
    } else {
        const QPixmap shield = QivSymbol::pixmap(QStringLiteral("checkmark.shield.fill"), QivColors::Status::success,
                                                 QSize(shieldSize, shieldSize), devicePixelRatioF());
        const double inset = (markerWidth() - shieldSize) / 2;
        painter.drawPixmap(QPointF(markerLeft + inset, middle - shieldSize / 2), shield);
    }
    qivTextStyle(painter, QivTypography::microMedium);
    qivForeground(painter, palette_.vpnChipText);
    const double textLeft = markerLeft + markerWidth() + spacing();
    painter.drawText(QRectF(textLeft, 0, bounds.width() - textLeft, bounds.height()),
                     int(Qt::AlignLeft | Qt::AlignVCenter), text());
}

}  // namespace qiv
