#include "VPNFeature/Views/Kit/LatencyLabel.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivToast.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

double barsWidth() { return 3 * LatencyLabel::barWidth + 2 * LatencyLabel::barSpacing; }

QString spokenLabel(std::optional<long long> ms) {
    if (!ms) return QStringLiteral("暂无延迟数据");
    return QStringLiteral("参考延迟 ") + QString::number(*ms) + QStringLiteral(" 毫秒");
}

}  // namespace

LatencyLabel::LatencyLabel(std::optional<long long> ms, QWidget* parent) : QWidget(parent), ms_(ms) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(spokenLabel(ms_));
    QivToastOverlay::markAsText(*this);
}

void LatencyLabel::setMs(std::optional<long long> ms) {
    if (ms == ms_) return;
    ms_ = ms;
    setAccessibleName(spokenLabel(ms_));
    updateGeometry();
    update();
}

QString LatencyLabel::text() const {
    if (!ms_) return QStringLiteral("--");
    return QString::asprintf("%lld", *ms_) + QStringLiteral("ms");
}

int LatencyLabel::litBars() const { return 3 - static_cast<int>(tone()); }

std::array<QivColorToken, 3> LatencyLabel::barColours() const {
    std::array<QivColorToken, 3> colours{};
    for (int i = 0; i < 3; ++i) colours[size_t(i)] = i < litBars() ? colour(tone()) : QivColors::Border::default_;
    return colours;
}

QivColorToken LatencyLabel::colour(LatencyTone tone) {
    switch (tone) {
        case LatencyTone::Good: return QivColors::Text::success;
        case LatencyTone::Fair: return QivColors::Text::warning;
        case LatencyTone::Poor: return QivColors::Text::danger;
        case LatencyTone::Unknown: return QivColors::Text::tertiary;
    }
    return QivColors::Text::tertiary;
}

QSize LatencyLabel::sizeHint() const {
    const double textWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
    const double height = std::max(barHeight(2), QivTypography::labelMedium.lineHeight);
    return {int(std::ceil(barsWidth() + spacing + textWidth)), int(std::ceil(height))};
}

void LatencyLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Bars stand on a common baseline, the group centred on the text.
    const double bottom = (height() + barHeight(2)) / 2;
    const std::array<QivColorToken, 3> colours = barColours();
    for (int i = 0; i < 3; ++i) {
        const QRectF bar(i * (barWidth + barSpacing), bottom - barHeight(i), barWidth, barHeight(i));
        QPainterPath path;
        path.addRoundedRect(bar, barRadius, barRadius);
        painter.fillPath(path, colours[size_t(i)].color());
    }
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, colour(tone()));
    painter.drawText(QRectF(barsWidth() + spacing, 0, width() - barsWidth() - spacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace qiv
