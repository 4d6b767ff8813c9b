#include "VPNFeature/Views/Prompt/VPNToast.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

VPNToast::VPNToast(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("vpn.toast"));
    setTextFormat(Qt::PlainText);
    qivTextStyle(*this, QivTypography::body);
    qivForeground(*this, QivColors::Text::onPrimary);
    setContentsMargins(18, 10, 18, 10);
}

void VPNToast::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    QColor fill = QivColors::Text::primary.color();
    fill.setAlphaF(0.92f);
    painter.fillPath(capsule, fill);
    painter.end();
    QLabel::paintEvent(event);
}

}  // namespace qiv
