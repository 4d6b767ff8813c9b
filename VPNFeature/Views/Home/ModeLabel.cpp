#include "VPNFeature/Views/Home/ModeLabel.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DomainKit/VPN/ProtectionScope.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

ModeLabel::ModeLabel(QString label, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString::fromUtf8(protectionScopeModeHelp.data(), qsizetype(protectionScopeModeHelp.size())));
    setLabel(std::move(label));
}

void ModeLabel::setLabel(QString label) {
    label_ = std::move(label);
    setAccessibleName(QStringLiteral("分流模式：") + label_ + QStringLiteral("，由服务端配置"));
    updateGeometry();
    update();
}

QSize ModeLabel::sizeHint() const {
    const double text = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(label_);
    return {int(std::ceil(text + 2 * segmentPadding + 2 * trackPadding)), int(segmentHeight + 2 * trackPadding)};
}

void ModeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    QPainterPath outer;
    outer.addRoundedRect(track, 12, 12);
    painter.fillPath(outer, QivColors::Background::muted.color());
    const QRectF segment = track.adjusted(trackPadding, trackPadding, -trackPadding, -trackPadding);
    QPainterPath inner;
    inner.addRoundedRect(segment, 9, 9);
    painter.fillPath(inner, QivColors::Background::card.color());
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, QivColors::Text::primary);
    painter.drawText(segment, Qt::AlignCenter, label_);
}

}  // namespace qiv
