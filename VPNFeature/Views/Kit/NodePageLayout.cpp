#include "VPNFeature/Views/Kit/NodePageLayout.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace qiv {

namespace {

constexpr int columnSpacing = int(VPNMetrics::columnSpacing);
constexpr int sideColumnWidth = int(VPNMetrics::nodesRightColumnWidth);
constexpr int sideCardSpacing = int(VPNMetrics::rightCardSpacing);

int naturalHeight(const QWidget& widget, int width) {
    if (widget.isHidden()) return 0;
    const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    return std::max({height, widget.minimumHeight(), 0});
}

}  // namespace

int NodePageLayout::sideWidth(int availableWidth, bool stacked) {
    return stacked ? std::max(availableWidth, 0) : sideColumnWidth;
}

NodePageLayout::Geometry NodePageLayout::compute(QSize available, bool stacked, int stackedMainMinimumHeight,
                                                 const std::vector<int>& sideHeights,
                                                 std::optional<std::size_t> fillingCard) {
    Geometry geometry;
    const int width = std::max(available.width(), 0);
    const int side = sideWidth(width, stacked);
    int sideLeft = 0;
    int y = 0;
    if (stacked) {
        geometry.main = QRect(0, 0, width, stackedMainMinimumHeight);
        y = geometry.main.height();
    } else {
        geometry.main = QRect(0, 0, std::max(width - side - columnSpacing, 0), std::max(available.height(), 0));
        sideLeft = geometry.main.right() + 1 + columnSpacing;
    }
    std::vector<int> heights = sideHeights;
    if (!stacked && fillingCard && *fillingCard < heights.size()) {
        int taken = 0;
        int shown = 0;
        for (int height : heights) {
            taken += height;
            if (height > 0) ++shown;
        }
        if (heights[*fillingCard] == 0) ++shown;
        const int left = available.height() - taken - std::max(shown - 1, 0) * sideCardSpacing;
        heights[*fillingCard] += std::max(left, 0);
    }
    // Stacked, the first card keeps the column spacing from the main card; a
    // card of no height takes no spacing.
    bool placedOne = false;
    for (int height : heights) {
        if (height > 0) {
            if (placedOne)
                y += sideCardSpacing;
            else if (stacked)
                y += columnSpacing;
            placedOne = true;
        }
        geometry.sideCards.emplace_back(sideLeft, y, side, height);
        y += height;
    }
    geometry.content = stacked ? QSize(width, y) : QSize(width, std::max(available.height(), y));
    return geometry;
}

int FlexibleGrid::columnWidth(int width) const {
    return std::max((width - spacing * (columns - 1)) / columns, minimumColumnWidth);
}

QRect FlexibleGrid::cell(int index, int width, int cellHeight) const {
    const int column = index % columns;
    const int row = index / columns;
    const int cellWidth = columnWidth(width);
    return QRect(column * (cellWidth + spacing), row * (cellHeight + spacing), cellWidth, cellHeight);
}

int FlexibleGrid::height(int count, int cellHeight) const {
    if (count <= 0) return 0;
    const int rows = (count + columns - 1) / columns;
    return rows * cellHeight + (rows - 1) * spacing;
}

NodePageCard::NodePageCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void NodePageCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{radius_, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

// Holds the cards and places them; their shadows fall on it.
class NodePageFrame::Content final : public QWidget {
public:
    explicit Content(NodePageFrame& frame) : frame_(frame) { setAutoFillBackground(false); }

    void place() {
        std::vector<int> heights;
        const int side = NodePageLayout::sideWidth(width(), frame_.stacked_);
        for (QWidget* card : frame_.side_) heights.push_back(naturalHeight(*card, side));
        const auto geometry = NodePageLayout::compute(size(), frame_.stacked_, frame_.stackedMainMinimumHeight_,
                                                      heights, frame_.filling_);
        if (frame_.main_) frame_.main_->setGeometry(geometry.main);
        for (std::size_t i = 0; i < frame_.side_.size(); ++i) frame_.side_[i]->setGeometry(geometry.sideCards[i]);
        // Side by side, the content is exactly the frame's size and nothing scrolls.
        setMinimumHeight(frame_.stacked_ ? geometry.content.height() : 0);
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) place();
        return QWidget::event(event);
    }

private:
    NodePageFrame& frame_;
};

NodePageFrame::NodePageFrame(bool stacked, int stackedMainMinimumHeight, QWidget* parent)
    : QWidget(parent), stacked_(stacked), stackedMainMinimumHeight_(stackedMainMinimumHeight) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new Content(*this);
    // Always inside the scroll area, which scrolls only while stacked: the
    // cards never change parent when the flag changes.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(content_);
    outer->addWidget(scroll_);
    applyScrolling();
}

void NodePageFrame::setStacked(bool stacked) {
    if (stacked == stacked_) return;
    stacked_ = stacked;
    applyScrolling();
    relayout();
}

void NodePageFrame::applyScrolling() {
    scroll_->setVerticalScrollBarPolicy(stacked_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Side by side it is no stop of the keyboard's tab chain.
    scroll_->setFocusPolicy(stacked_ ? Qt::StrongFocus : Qt::NoFocus);
    if (!stacked_) scroll_->verticalScrollBar()->setValue(0);
}

void NodePageFrame::setMainCard(QWidget* card) {
    delete main_;
    main_ = card;
    card->setParent(content_);
    QivCardSurface::attachShadow(*card, VPNMetrics::heroRadius, QivShadows::card());
    card->show();
    relayout();
}

void NodePageFrame::addSideCard(QWidget* card, bool fills) {
    if (fills) filling_ = side_.size();
    side_.push_back(card);
    card->setParent(content_);
    QivCardSurface::attachShadow(*card, VPNMetrics::sideCardRadius, QivShadows::card());
    card->show();
    relayout();
}

void NodePageFrame::relayout() {
    content_->place();
}

void NodePageFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool NodePageFrame::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

}  // namespace qiv
