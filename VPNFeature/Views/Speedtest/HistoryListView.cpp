#include "VPNFeature/Views/Speedtest/HistoryRowView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Views/Kit/MonospacedDigits.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"
#include "VPNFeature/Views/Speedtest/SpeedtestToneColour.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

QString historyRowElided(const QivTextStyle& style, const QString& text, double width) {
    return QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

double historyRowValuesWidth(const QString& values) {
    return std::ceil(MonospacedDigits::width(QivTypography::labelMedium.font(), values));
}

}  // namespace

HistoryRowView::HistoryRowView(SpeedtestHistoryRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
    setFixedHeight(int(SpeedtestMetrics::historyRowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(row_.title + QStringLiteral("，") + row_.subtitle + QStringLiteral("，") + row_.values);
}

void HistoryRowView::setRow(SpeedtestHistoryRow row) {
    if (row == row_) return;
    row_ = std::move(row);
    setAccessibleName(row_.title + QStringLiteral("，") + row_.subtitle + QStringLiteral("，") + row_.values);
    update();
}

double HistoryRowView::textsWidth() const {
    return width() - historyRowValuesWidth(row_.values) - std::max(leastGap, spacing);
}

QString HistoryRowView::shownTitle() const {
    return historyRowElided(QivTypography::labelMedium, row_.title, textsWidth());
}

QString HistoryRowView::shownSubtitle() const {
    return historyRowElided(QivTypography::micro, row_.subtitle, textsWidth());
}

QSize HistoryRowView::sizeHint() const {
    const double title = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(row_.title);
    const double subtitle = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(row_.subtitle);
    return {int(std::ceil(std::max(title, subtitle) + leastGap + historyRowValuesWidth(row_.values))),
            int(SpeedtestMetrics::historyRowHeight)};
}

QSize HistoryRowView::minimumSizeHint() const {
    return {int(historyRowValuesWidth(row_.values)), int(SpeedtestMetrics::historyRowHeight)};
}

void HistoryRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double titleHeight = QivTypography::labelMedium.lineHeight;
    const double subtitleHeight = QivTypography::micro.lineHeight;
    const double top = (height() - titleHeight - subtitleHeight) / 2;
    const double texts = std::max(0.0, textsWidth());

    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, QivColors::Text::primary);
    painter.drawText(QRectF(0, top, texts, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(QRectF(0, top + titleHeight, texts, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     shownSubtitle());

    const double values = historyRowValuesWidth(row_.values);
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, speedtestToneColour(row_.tone));
    MonospacedDigits::draw(painter, QRectF(width() - values, 0, values, height()), Qt::AlignRight, row_.values);

    painter.fillRect(QRectF(0, 0, width(), dividerHeight), QivColors::Border::default_.color());
}

}  // namespace qiv
