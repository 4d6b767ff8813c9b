#include "VPNFeature/Views/Nodes/NodePageParts.h"

#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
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
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>
#include <set>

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

int NodePageChip::widthFor(const QString& title) {
    const double textWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(title);
    return int(std::ceil(std::min(textWidth, maximumTitleWidth) + 2 * padding));
}

QSize NodePageChip::sizeHint() const {
    return {widthFor(text()), int(height)};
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
    const QFontMetricsF metrics(QivTypography::labelMedium.font());
    painter.drawText(bounds, Qt::AlignCenter,
                     metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, bounds.width() - 2 * padding)));
    if (hasFocus()) paintNodePageFocusRing(painter, bounds, bounds.height() / 2);
}

// ---- chip rows

NodePageChipRows::NodePageChipRows(Make make, QWidget* parent) : QScrollArea(parent), make_(std::move(make)), column_(new QWidget), engine_(*column_, [this] { return inSight(); }, [this](const QivRowsInSightEngine::Row& row, QWidget* parent) -> QWidget* {
          return make_(chips_[std::size_t(row.index)], parent);
      }) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setWidget(column_);
    engine_.setLocate([this](const QString& id) -> std::optional<QivRowsInSightEngine::Row> {
        for (std::size_t i = 0; i < chips_.size(); ++i)
            if (chips_[i].id == id) return QivRowsInSightEngine::Row{id, int(i), chipRect(i)};
        return std::nullopt;
    });
    // The scroll area fills what it holds; the card shows through instead.
    column_->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
}

void NodePageChipRows::setChips(std::vector<Chip> chips) {
    // A peer's names, as a name is shown anywhere; an id once, as each chip is found by it.
    std::set<QString> ids;
    std::erase_if(chips, [&ids](const Chip& chip) { return !ids.insert(chip.id).second; });
    // The bound reads no more than this of a text, and counts a longer one as cut.
    const qsizetype read = 4 * (nameBound.units + 1) + 1;
    for (Chip& chip : chips) {
        const QByteArray head = QStringView(chip.title).left(read).toUtf8();
        chip.title = boundedText(std::string_view(head.constData(), std::size_t(head.size())), &displayText::singleLine,
                                 nameBound, QStringLiteral("…"));
    }
    if (chips == chips_) return;
    chips_ = std::move(chips);
    widths_.clear();
    widths_.reserve(chips_.size());
    for (const Chip& chip : chips_) widths_.push_back(NodePageChip::widthFor(chip.title));
    // The chips whose id went or whose title changed.
    std::map<QString, QString> titles;
    for (const Chip& chip : chips_) titles.emplace(chip.id, chip.title);
    engine_.retireUnless([&titles](const QString& id, QWidget& made) {
        const auto found = titles.find(id);
        return found != titles.end() && found->second == static_cast<QAbstractButton&>(made).text();
    });
    flowWidth_ = -1;
    updateGeometry();
    place();
}

std::vector<QAbstractButton*> NodePageChipRows::made() const {
    std::vector<QAbstractButton*> inOrder;
    for (QWidget* made : engine_.inOrder()) inOrder.push_back(static_cast<QAbstractButton*>(made));
    return inOrder;
}

QAbstractButton* NodePageChipRows::chip(const QString& id) const {
    return static_cast<QAbstractButton*>(engine_.widget(id));
}

int NodePageChipRows::rowsHeight(int rows) {
    return rows <= 0 ? 0 : rows * int(NodePageChip::height) + (rows - 1) * NodePageChipRows::spacing;
}

int NodePageChipRows::heightForWidth(int width) const {
    int rows = 0;
    int x = 0;
    for (const int w : widths_) {
        if (rows == 0 || (x > 0 && x + w > width)) {
            if (++rows >= shownRows) break;
            x = 0;
        }
        x += w + NodePageChipRows::spacing;
    }
    return rowsHeight(std::min(rows, shownRows));
}

QSize NodePageChipRows::sizeHint() const {
    return {0, heightForWidth(width() > 0 ? width() : QWIDGETSIZE_MAX)};
}

QSize NodePageChipRows::minimumSizeHint() const {
    return sizeHint();
}

void NodePageChipRows::flow(int width) {
    at_.clear();
    rowStarts_.clear();
    at_.reserve(widths_.size());
    int x = 0;
    int y = 0;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
        if (i == 0) {
            rowStarts_.push_back(0);
        } else if (x > 0 && x + widths_[i] > width) {
            x = 0;
            y += int(NodePageChip::height) + NodePageChipRows::spacing;
            rowStarts_.push_back(int(i));
        }
        at_.emplace_back(x, y);
        x += widths_[i] + NodePageChipRows::spacing;
    }
    flowWidth_ = width;
}

void NodePageChipRows::place() {
    engine_.place();
}

QRect NodePageChipRows::chipRect(std::size_t index) const {
    return {at_[index], QSize(widths_[index], int(NodePageChip::height))};
}

std::vector<QivRowsInSightEngine::Row> NodePageChipRows::inSight() {
    const int width = viewport()->width();
    if (width != flowWidth_) flow(width);
    column_->resize(width, rowsHeight(rows()));
    const int pitch = int(NodePageChip::height) + NodePageChipRows::spacing;
    const int top = verticalScrollBar()->value();
    const int firstRow = std::max(0, top / pitch - 1);
    const int lastRow = std::min(rows() - 1, (top + viewport()->height()) / pitch + 1);
    std::vector<QivRowsInSightEngine::Row> shown;
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::size_t end = row + 1 < rows() ? std::size_t(rowStarts_[std::size_t(row) + 1]) : chips_.size();
        for (std::size_t i = std::size_t(rowStarts_[std::size_t(row)]); i < end; ++i)
            shown.push_back({chips_[i].id, int(i), chipRect(i)});
    }
    return shown;
}

void NodePageChipRows::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The height follows the width.
    if (height() != heightForWidth(width())) updateGeometry();
}

bool NodePageChipRows::viewportEvent(QEvent* event) {
    // Also when the scroll bar comes or goes.
    if (event->type() == QEvent::Resize) place();
    return QScrollArea::viewportEvent(event);
}

bool NodePageChipRows::focusNextPrevChild(bool next) {
    // Scrolls the chip that takes the keyboard into sight, and makes the row beyond it.
    const bool moved = QScrollArea::focusNextPrevChild(next);
    place();
    return moved;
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
