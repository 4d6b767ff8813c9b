#include "VPNFeature/Views/Speedtest/MetricBlock.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Kit/MonospacedDigits.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

using Emphasis = SpeedtestMetric::Emphasis;
using MetricKind = SpeedtestMetric::Kind;

// Every digit as the widest one, for measuring what monospaced digits take.
QString metricBlockWidened(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    QChar widest = QLatin1Char('0');
    for (char digit = '0'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    QString widened = text;
    for (QChar& c : widened)
        if (c.isDigit()) c = widest;
    return widened;
}

}  // namespace

MetricBlock::MetricBlock(SpeedtestMetric metric, QWidget* parent) : QWidget(parent), metric_(std::move(metric)) {
    setObjectName(QStringLiteral("speedtest.metric.") + metric_.id());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QString::fromUtf8(VPNStrings::speedtestMetricName).arg(metric_.label, metric_.value));
}

void MetricBlock::setMetric(SpeedtestMetric metric) {
    if (metric == metric_) return;
    metric_ = std::move(metric);
    setAccessibleName(QString::fromUtf8(VPNStrings::speedtestMetricName).arg(metric_.label, metric_.value));
    updateGeometry();
    update();
}

QivColorToken MetricBlock::labelColour(const SpeedtestMetric& metric) {
    switch (metric.kind) {
        case MetricKind::Upload: return QivColors::Text::success;
        case MetricKind::Download:
            return metric.emphasis == Emphasis::Brand ? QivColors::Text::brand : QivColors::Text::tertiary;
        case MetricKind::Loss: return QivColors::Text::tertiary;
    }
    return QivColors::Text::tertiary;
}

QivColorToken MetricBlock::valueColour(const SpeedtestMetric& metric) {
    return metric.hasValue ? QivColors::Text::primary : QivColors::Text::tertiary;
}

QivColorToken MetricBlock::fill(Emphasis emphasis) {
    switch (emphasis) {
        case Emphasis::None: return QivColors::Background::page;
        case Emphasis::Brand: return QivColors::Background::brandTint;
        case Emphasis::Success: return QivColors::Background::successTint;
    }
    return QivColors::Background::page;
}

QivShrinkingLabel::Fit MetricBlock::shownValue(const QString& value, int width) {
    const QFont font = QivTypography::number.font();
    const QivShrinkingLabel::Fit widened =
        QivShrinkingLabel::fit(font, metricBlockWidened(font, value), width, minimumValueScale);
    if (widened.text == metricBlockWidened(font, value)) return {widened.font, value};
    return {widened.font, QFontMetricsF(widened.font).elidedText(value, Qt::ElideRight, width)};
}

QSize MetricBlock::sizeHint() const {
    const double value = MonospacedDigits::width(QivTypography::number.font(), metric_.value);
    const double label = QFontMetricsF(QivTypography::microMedium.font()).horizontalAdvance(metric_.label);
    return {int(std::ceil(std::max(value, label) + 2 * padding)), int(SpeedtestMetrics::statHeight)};
}

QSize MetricBlock::minimumSizeHint() const {
    return {int(2 * padding), 0};
}

void MetricBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(tile, fill(metric_.emphasis).color());

    const double labelHeight = QivTypography::microMedium.lineHeight;
    const double valueHeight = QivTypography::number.lineHeight;
    const double top = (height() - labelHeight - spacing - valueHeight) / 2;
    const double inner = std::max(0.0, width() - 2 * padding);

    qivTextStyle(painter, QivTypography::microMedium);
    qivForeground(painter, labelColour(metric_));
    painter.drawText(QRectF(padding, top, inner, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(metric_.label, Qt::ElideRight, int(inner)));

    const QivShrinkingLabel::Fit value = shownValue(metric_.value, int(std::floor(inner)));
    painter.setFont(value.font);
    qivForeground(painter, valueColour(metric_));
    const QRectF valueRect(padding, top + labelHeight + spacing, inner, valueHeight);
    if (value.text == metric_.value)
        MonospacedDigits::draw(painter, valueRect, Qt::AlignLeft, value.text);
    else
        painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, value.text);
}

}  // namespace qiv
