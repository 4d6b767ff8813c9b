#include "VPNFeature/Views/Speedtest/SpeedGauge.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Presentation/SpeedtestFormat.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QEvent>
#include <QtCore/QVariantAnimation>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qiv {

namespace {

using M = SpeedtestMetrics;

constexpr int speedGaugeTicks = 50;
constexpr int speedGaugeMajorEvery = 5;
constexpr int speedGaugeLabels = 10;
constexpr double speedGaugeMajorTickWidth = 3;
constexpr double speedGaugeMinorTickWidth = 1.5;
constexpr double speedGaugeNeedleWidth = 5;
constexpr double speedGaugeHubRingInset = 2.5;
constexpr double speedGaugeHubRingWidth = 5;
constexpr double speedGaugeMiterLimit = 10;
// A tiny value still gets a gradient of some length.
constexpr double speedGaugeLeastGradientFraction = 0.02;

// The arc of the scale from its zero to `fraction` of it, through increasing angles.
QPainterPath speedGaugeArc(double fraction) {
    const QRectF bounds(M::gaugeCenter - QPointF(M::arcRadius, M::arcRadius),
                        QSizeF(2 * M::arcRadius, 2 * M::arcRadius));
    // Qt counts angles anticlockwise on screen; the dial counts them clockwise.
    QPainterPath arc;
    arc.arcMoveTo(bounds, -M::startAngle);
    arc.arcTo(bounds, -M::startAngle, -M::sweepAngle * fraction);
    return arc;
}

QPen speedGaugeArcPen(const QBrush& brush) {
    QPen pen(brush, M::arcWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(speedGaugeMiterLimit);
    return pen;
}

QivTextStyle speedGaugeLabelStyle() {
    QivTextStyle style = QivTypography::number;
    style.weight = QivFontWeight::Regular;
    return style;
}

}  // namespace

SpeedGauge::SpeedGauge(QWidget* parent) : QWidget(parent), endLabel_(QStringLiteral("1000")) {
    setObjectName(QStringLiteral("speedtest.gauge"));
    setFixedSize(sizeHint());
    easing_ = new QVariantAnimation(this);
    easing_->setDuration(easeMilliseconds);
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    easing_->setEasingCurve(easeOut);
    connect(easing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!needle_) return;
        drawn_ = value.toDouble();
        update();
    });
    setAccessibleName(accessibleText(needle_));
}

void SpeedGauge::set(std::optional<double> needle, const QString& endLabel) {
    if (endLabel != endLabel_) {
        endLabel_ = endLabel;
        update();
    }
    if (needle == needle_) return;
    const std::optional<double> from = drawn_;
    needle_ = needle;
    setAccessibleName(accessibleText(needle_));
    easing_->stop();
    // Only a needle that is there already moves; one that comes or goes does so at once.
    if (from && needle_ && isVisible() && VPNMotionEnabledKey::value(*this)) {
        easing_->setStartValue(*from);
        easing_->setEndValue(*needle_);
        easing_->start();
        return;
    }
    drawn_ = needle_;
    update();
}

bool SpeedGauge::isEasing() const {
    return easing_->state() == QAbstractAnimation::Running;
}

void SpeedGauge::settle() {
    if (!isEasing()) return;
    easing_->stop();
    drawn_ = needle_;
    update();
}

double SpeedGauge::angle(double mbps) {
    return M::startAngle + M::sweepAngle * SpeedtestFormat::fraction(mbps);
}

QPointF SpeedGauge::point(double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180;
    return M::gaugeCenter + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

QString SpeedGauge::accessibleText(std::optional<double> needle) {
    if (!needle) return QString::fromUtf8(VPNStrings::speedtestNotYet);
    return QString::fromUtf8(VPNStrings::speedtestCurrentSpeed).arg(SpeedtestFormat::readout(*needle));
}

void SpeedGauge::paint(QPainter& painter, std::optional<double> needle, const QString& endLabel) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(speedGaugeArcPen(QivColors::Background::muted.color()));
    painter.drawPath(speedGaugeArc(1));

    const double fraction = needle ? SpeedtestFormat::fraction(*needle) : 0;
    if (needle && *needle > 0) {
        QLinearGradient gradient(
            point(M::arcRadius, M::startAngle),
            point(M::arcRadius, M::startAngle + M::sweepAngle * std::max(fraction, speedGaugeLeastGradientFraction)));
        gradient.setColorAt(0, QivColors::Brand::gradientStart.color());
        gradient.setColorAt(1, QivColors::Brand::primary.color());
        painter.setPen(speedGaugeArcPen(QBrush(gradient)));
        painter.drawPath(speedGaugeArc(fraction));
    }

    for (int i = 0; i <= speedGaugeTicks; ++i) {
        const bool major = i % speedGaugeMajorEvery == 0;
        const double length = major ? M::majorTickLength : M::minorTickLength;
        const double degrees = M::startAngle + M::sweepAngle * i / speedGaugeTicks;
        painter.setPen(QPen(
            major ? QivColors::Components::Gauge::tickMajor.color() : QivColors::Components::Gauge::tickMinor.color(),
            major ? speedGaugeMajorTickWidth : speedGaugeMinorTickWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(point(M::tickRadius - length / 2, degrees), point(M::tickRadius + length / 2, degrees));
    }

    if (needle) {
        painter.setPen(QPen(QivColors::Brand::primary.color(), speedGaugeNeedleWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(M::gaugeCenter, point(M::needleLength, M::startAngle + M::sweepAngle * fraction));
    }

    const QRectF hub(M::gaugeCenter - QPointF(M::hubDiameter, M::hubDiameter) / 2,
                     QSizeF(M::hubDiameter, M::hubDiameter));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QivColors::Background::card.color());
    painter.drawEllipse(hub);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QivColors::Brand::primary.color(), speedGaugeHubRingWidth));
    painter.drawEllipse(
        hub.adjusted(speedGaugeHubRingInset, speedGaugeHubRingInset, -speedGaugeHubRingInset, -speedGaugeHubRingInset));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QivColors::Brand::primary.color());
    painter.drawEllipse(M::gaugeCenter, M::hubDotDiameter / 2, M::hubDotDiameter / 2);

    const QivTextStyle labelStyle = speedGaugeLabelStyle();
    qivTextStyle(painter, labelStyle);
    qivForeground(painter, QivColors::Components::Gauge::label);
    const QFontMetricsF metrics(painter.font());
    for (int i = 0; i <= speedGaugeLabels; ++i) {
        const QString text = i == speedGaugeLabels ? endLabel : QString::number(i * 100);
        const QSizeF size(metrics.horizontalAdvance(text), labelStyle.lineHeight);
        const QPointF centre = point(M::labelRadius, M::startAngle + M::sweepAngle * i / speedGaugeLabels);
        painter.drawText(QRectF(centre - QPointF(size.width(), size.height()) / 2, size), Qt::AlignCenter, text);
    }
    painter.restore();
}

QSize SpeedGauge::sizeHint() const {
    return M::gaugeSize.toSize();
}

bool SpeedGauge::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    const auto type = event->type();
    if ((type == VPNMotionEnabledKey::changeEventType() || type == QEvent::ParentChange) &&
        !VPNMotionEnabledKey::value(*this))
        settle();
    if (type == QEvent::Hide) settle();
    return handled;
}

void SpeedGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, drawn_, endLabel_);
}

}  // namespace qiv
