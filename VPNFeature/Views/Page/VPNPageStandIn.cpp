#include "VPNFeature/Views/Page/VPNPageStandIn.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "ShellFeature/Presenter/ShellMetrics.h"
#include "VPNFeature/Views/Common/VPNLabel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

VPNPageStandIn::VPNPageStandIn(DesignFrame frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName(QStringLiteral("vpn.pageStandIn"));
    lines_ = {QString::fromLatin1(toWire(frame)), subject(frame),
              QStringLiteral("占位页 · 内容在 %1 实现 · Figma %2").arg(implementationStep(frame), nodeId(frame))};
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(10);
    stack->addStretch(1);
    stack->addWidget(
        makeVPNLabel(lines_[0], QivTypography::numberLarge, QivColors::Text::brand, this, Qt::AlignCenter));
    stack->addWidget(
        makeVPNLabel(lines_[1], QivTypography::cardTitle, QivColors::Text::primary, this, Qt::AlignCenter));
    stack->addWidget(makeVPNLabel(lines_[2], QivTypography::caption, QivColors::Text::tertiary, this, Qt::AlignCenter));
    stack->addStretch(1);
    setAccessibleName(lines_.join(QLatin1Char(' ')));
}

QStringList VPNPageStandIn::lines() const {
    return lines_;
}

void VPNPageStandIn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), ShellMetrics::pageCardRadius, ShellMetrics::pageCardRadius);
    QivShadowPainter::paint(painter, card, QivShadows::card());
    painter.fillPath(card, QivColors::Background::card.color());
}

}  // namespace qiv
