#include "SettingsFeature/Views/Kit/HotkeyKeyCap.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace qiv {

HotkeyKeyCap::HotkeyKeyCap(const QString& text, bool recording, bool muted, QWidget* parent)
    : QWidget(parent), text_(text), recording_(recording), muted_(muted) {
    setFont(QivTypography::labelMedium.font());
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HotkeyKeyCap::sizeHint() const {
    const double width = QFontMetricsF(font()).horizontalAdvance(text_) + 2 * horizontalPadding;
    return {int(std::ceil(std::max(minimumWidth, width))), int(SettingsMetrics::keyCapHeight)};
}

void HotkeyKeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(edge, SettingsMetrics::keyCapRadius, SettingsMetrics::keyCapRadius);
    painter.fillPath(shape, QivColors::Background::card.color());
    painter.setPen(QPen((recording_ ? QivColors::Brand::focus : QivColors::Border::strong).color(), 1));
    painter.drawPath(shape);
    painter.setFont(font());
    qivForeground(painter, muted_       ? QivColors::Brand::focus
                           : recording_ ? QivColors::Text::brand
                                        : QivColors::Text::primary);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace qiv
