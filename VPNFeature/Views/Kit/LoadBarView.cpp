#include "VPNFeature/Views/Kit/LoadBarView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivToast.h"
#include "VPNFeature/Views/Kit/LatencyLabel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

QString loadBarViewSpokenLabel(const std::optional<LoadBarView::LoadBar>& bar) {
    return QStringLiteral("繁忙程度 ") + (bar ? bar->text : QStringLiteral("未知"));
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, colour);
}

}  // namespace

LoadBarView::LoadBarView(std::optional<LoadBar> bar, double width, QWidget* parent)
    : QWidget(parent), bar_(std::move(bar)), width_(width) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(loadBarViewSpokenLabel(bar_));
    QivToastOverlay::markAsText(*this);
}

void LoadBarView::setBar(std::optional<LoadBar> bar) {
    if (bar == bar_) return;
    bar_ = std::move(bar);
    setAccessibleName(loadBarViewSpokenLabel(bar_));
    update();
}

QRectF LoadBarView::trackRect() const { return {0, 0, width_, trackHeight}; }

std::optional<QRectF> LoadBarView::filledRect() const {
    if (!bar_ || !(bar_->fraction > 0)) return std::nullopt;
    return QRectF(0, 0, width_ * bar_->fraction, trackHeight);
}

QString LoadBarView::caption() const { return bar_ ? bar_->text : QStringLiteral("--"); }

QSize LoadBarView::sizeHint() const {
    const double textWidth = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(caption());
    return {int(std::ceil(std::max(width_, textWidth))),
            int(std::ceil(trackHeight + spacing + QivTypography::micro.lineHeight))};
}

void LoadBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, trackRect(), QivColors::Border::default_.color());
    if (const std::optional<QRectF> filled = filledRect())
        fillCapsule(painter, *filled, LatencyLabel::colour(bar_->tone).color());
    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(QRectF(0, trackHeight + spacing, width(), QivTypography::micro.lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, caption());
}

}  // namespace qiv
