#include "VPNFeature/Views/Nodes/NodePageParts.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

constexpr double nodePageFocusWidth = 1.5;

QPainterPath nodePageRounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

void paintNodePageInnerBorder(QPainter& painter, const QRectF& bounds, double radius, QivColorToken colour,
                              double width) {
    const double inset = width / 2;
    painter.strokePath(nodePageRounded(bounds.adjusted(inset, inset, -inset, -inset), radius - inset),
                       QPen(colour.color(), width));
}

void paintNodePageFocusRing(QPainter& painter, const QRectF& bounds, double radius) {
    painter.save();
    painter.setOpacity(painter.opacity() * 0.5);
    paintNodePageInnerBorder(painter, bounds, radius, QivColors::Brand::focus, nodePageFocusWidth);
    painter.restore();
}

// ---- back button

NodePageBackButton::NodePageBackButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NodePageBackButton::sizeHint() const {
    const double textWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
    return {int(std::ceil(chevronSize + gap + textWidth)),
            int(std::ceil(std::max<double>(QivTypography::labelMedium.lineHeight, chevronSize)))};
}

void NodePageBackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    const QSize chevron(chevronSize, chevronSize);
    painter.drawPixmap(
        QPoint(0, (height() - chevronSize) / 2),
        QivSymbol::pixmap(QStringLiteral("chevron.left"), QivColors::Brand::focus, chevron, devicePixelRatioF()));
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, QivColors::Brand::focus);
    painter.drawText(QRectF(chevronSize + gap, 0, width() - chevronSize - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) paintNodePageFocusRing(painter, QRectF(rect()), 4);
}

// ---- header

NodePageHeader::NodePageHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("header"));
}

void NodePageHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(nodePageRounded(QRectF(rect()), radius), QivColors::Background::page.color());
}

// ---- chip

NodePageChip::NodePageChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize NodePageChip::sizeHint() const {
    const double textWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text());
    return {int(std::ceil(textWidth + 2 * padding)), int(height)};
}

bool NodePageChip::hitButton(const QPoint& pos) const {
    const QRectF bounds(rect());
    return nodePageRounded(bounds, bounds.height() / 2).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void NodePageChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath capsule = nodePageRounded(bounds, bounds.height() / 2);
    if (isChecked())
        painter.fillPath(capsule, QBrush(QivGradients::primary().linearGradient()));
    else
        painter.fillPath(capsule, QivColors::Background::page.color());
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, isChecked() ? QivColors::Text::onPrimary : QivColors::Text::secondary);
    painter.drawText(bounds, Qt::AlignCenter, text());
    if (hasFocus()) paintNodePageFocusRing(painter, bounds, bounds.height() / 2);
}

// ---- chip bar

NodePageChipBar::NodePageChipBar(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NodePageChipBar::setChips(std::vector<QAbstractButton*> chips) {
    chips_ = std::move(chips);
    updateGeometry();
    place();
}

int NodePageChipBar::heightForWidth(int width) const {
    return positions(width).second;
}

QSize NodePageChipBar::sizeHint() const {
    return {0, heightForWidth(width() > 0 ? width() : QWIDGETSIZE_MAX)};
}

QSize NodePageChipBar::minimumSizeHint() const {
    return sizeHint();
}

void NodePageChipBar::resizeEvent(QResizeEvent*) {
    place();
    // The height follows the width.
    if (height() != heightForWidth(width())) updateGeometry();
}

std::pair<std::vector<QPoint>, int> NodePageChipBar::positions(int width) const {
    const int chipHeight = int(NodePageChip::height);
    std::vector<QPoint> at;
    int x = 0;
    int y = 0;
    for (const QAbstractButton* chip : chips_) {
        const int w = chip->sizeHint().width();
        if (x > 0 && x + w > width) {
            x = 0;
            y += chipHeight + spacing;
        }
        at.emplace_back(x, y);
        x += w + spacing;
    }
    return {at, chips_.empty() ? 0 : y + chipHeight};
}

void NodePageChipBar::place() {
    const auto [at, height] = positions(width());
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setGeometry(QRect(at[i], chips_[i]->sizeHint()));
}

// ---- placeholder

NodePagePlaceholderGrid::NodePagePlaceholderGrid(int count, int cellHeight, QWidget* parent)
    : QWidget(parent), count_(count), cellHeight_(cellHeight) {
    setObjectName(QStringLiteral("placeholder"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(FlexibleGrid{}.height(count_, cellHeight_));
}

QRect NodePagePlaceholderGrid::cell(int index) const {
    return FlexibleGrid{}.cell(index, width(), cellHeight_);
}

void NodePagePlaceholderGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count_; ++i)
        painter.fillPath(nodePageRounded(QRectF(cell(i)), radius), QivColors::Background::page.color());
}

// ---- failure

NodePageFailurePane::NodePageFailurePane(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(int(spacing));
    stack->addStretch(1);
    message_ = makeVPNLabel(QString(), QivTypography::cardTitle, QivColors::Text::primary, this, Qt::AlignCenter, true);
    message_->setObjectName(QStringLiteral("message"));
    stack->addWidget(message_);
    retry_ = new QivButton(QString::fromUtf8(VPNStrings::retry), QivButtonStyle::secondary(retryHeight), this);
    retry_->setObjectName(QStringLiteral("retry"));
    retry_->setFixedWidth(retryWidth);
    retry_->setFocusPolicy(Qt::TabFocus);
    stack->addWidget(retry_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
}

}  // namespace qiv
