#include "DesignKit/Views/QivMeasuredRowsInSight.h"

#include <QtCore/QEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <utility>

namespace qiv {

namespace {

QString measuredRowKey(int index) {
    return QString::number(index);
}

}  // namespace

QivMeasuredRowsInSight::QivMeasuredRowsInSight(int count, int estimate, Make make, Height height, QWidget* parent)
    : QWidget(parent),
      count_(std::max(0, count)),
      estimate_(std::max(1, estimate)),
      make_(std::move(make)),
      height_(std::move(height)),
      heights_(std::size_t(count_), -1),
      engine_(
          *this, [this] { return inSight(); },
          [this](const QivRowsInSightEngine::Row& row, QWidget* parent) { return make_(row.index, parent); }) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    engine_.setLocate([this](const QString& key) -> std::optional<QivRowsInSightEngine::Row> {
        bool number = false;
        const int index = key.toInt(&number);
        if (!number || index < 0 || index >= count_) return std::nullopt;
        return QivRowsInSightEngine::Row{key, index, rowRect(index)};
    });
    follow();
}

void QivMeasuredRowsInSight::setSpacing(int spacing) {
    spacing_ = std::max(0, spacing);
    follow();
    place();
}

void QivMeasuredRowsInSight::setFocusOf(Focus focus) {
    engine_.setFocusOf(std::move(focus));
}

QWidget* QivMeasuredRowsInSight::widget(int index) const {
    return engine_.widget(measuredRowKey(index));
}

int QivMeasuredRowsInSight::guess() const {
    return measuredRows_ > 0 ? int(measuredSum_ / measuredRows_) : estimate_;
}

int QivMeasuredRowsInSight::heightOf(int index) const {
    const int known = heights_[std::size_t(index)];
    return known >= 0 ? known : guess();
}

int QivMeasuredRowsInSight::columnHeight() const {
    if (count_ == 0) return 0;
    const int unknown = count_ - measuredRows_;
    return int(std::min<long long>(measuredSum_ + (long long)unknown * guess() + (long long)(count_ - 1) * spacing_,
                                   QWIDGETSIZE_MAX));
}

QRect QivMeasuredRowsInSight::rowRect(int index) const {
    if (index < 0 || index >= count_) return {};
    int y = 0;
    for (int i = 0; i < index; ++i) y += heightOf(i) + spacing_;
    return {0, y, width(), heightOf(index)};
}

void QivMeasuredRowsInSight::follow() {
    const int height = columnHeight();
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
}

// A new width: what the rows' own rule knows now, the rest measured again as it comes into sight.
void QivMeasuredRowsInSight::remeasure() {
    measuredWidth_ = width();
    measuredSum_ = 0;
    measuredRows_ = 0;
    for (int i = 0; i < count_; ++i) {
        const std::optional<int> known = height_ ? height_(i, measuredWidth_) : std::nullopt;
        heights_[std::size_t(i)] = known ? std::max(0, *known) : -1;
        if (!known) continue;
        measuredSum_ += heights_[std::size_t(i)];
        ++measuredRows_;
    }
}

int QivMeasuredRowsInSight::measure(int index, QWidget& row) const {
    if (const std::optional<int> known = height_ ? height_(index, width()) : std::nullopt) return std::max(0, *known);
    const int forWidth = row.heightForWidth(width());
    return std::max(0, forWidth >= 0 ? forWidth : row.sizeHint().height());
}

// A row shown whose content changed asks its parent for a new layout: it is measured again.
void QivMeasuredRowsInSight::measureShownAgain() {
    if (engine_.placing() || width() != measuredWidth_) return;
    bool changed = false;
    for (const auto& [index, row] : engine_.indexed()) {
        int& height = heights_[std::size_t(index)];
        if (height < 0) continue;
        const int now = measure(index, *row);
        if (now == height) continue;
        measuredSum_ += now - height;
        height = now;
        changed = true;
    }
    if (!changed) return;
    follow();
    place();
}

void QivMeasuredRowsInSight::attach() {
    QAbstractScrollArea* nearest = nullptr;
    for (QWidget* above = parentWidget(); above && !nearest; above = above->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(above);
        if (area && area->viewport()->isAncestorOf(this)) nearest = area;
    }
    if (nearest == scroll_) return;
    if (scroll_) {
        disconnect(scroll_->verticalScrollBar(), nullptr, this, nullptr);
        scroll_->viewport()->removeEventFilter(this);
    }
    scroll_ = nearest;
    if (!scroll_) return;
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    scroll_->viewport()->installEventFilter(this);
}

void QivMeasuredRowsInSight::place() {
    // Nothing is in sight of a column not shown.
    if (!isVisible()) return;
    if (engine_.placing()) return engine_.place();
    anchor_ = -1;
    engine_.place();
    // Rows measured above the top row moved it: the view follows it.
    if (anchor_ >= 0 && scroll_) {
        const int delta = rowRect(anchor_).y() - anchorTop_;
        if (delta != 0) scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() + delta);
    }
}

std::vector<QivRowsInSightEngine::Row> QivMeasuredRowsInSight::inSight() {
    attach();
    if (width() != measuredWidth_) remeasure();
    int top = 0;
    int bottom = 0;
    QWidget* port = scroll_ ? scroll_->viewport() : nullptr;
    if (port && port->isAncestorOf(this)) {
        top = mapFrom(port, QPoint(0, 0)).y();
        bottom = top + port->height();
    } else {
        const QRect seen = visibleRegion().boundingRect();
        top = seen.top();
        bottom = seen.bottom() + 1;
    }
    int first = -1;
    int last = -1;
    // Measuring a row moves those below it: placed again until nothing in sight is new.
    for (int pass = 0; pass < 4; ++pass) {
        int y = 0;
        first = -1;
        last = -1;
        int firstTop = 0;
        for (int i = 0; i < count_; ++i) {
            const int height = heightOf(i);
            if (y + height > top && y < bottom) {
                if (first < 0) {
                    first = i;
                    firstTop = y;
                }
                last = i;
            }
            if (y >= bottom && last >= 0) break;
            y += height + spacing_;
        }
        if (first < 0) break;
        // Where the row at the top edge stood before rows above it were measured.
        if (anchor_ < 0) {
            anchor_ = first;
            anchorTop_ = firstTop;
        }
        first = std::max(0, first - 1);
        last = std::min(count_ - 1, last + 1);
        bool changed = false;
        for (int i = first; i <= last; ++i) {
            QWidget* row = engine_.obtain({measuredRowKey(i), i, {}});
            int& height = heights_[std::size_t(i)];
            if (height >= 0) continue;
            height = measure(i, *row);
            measuredSum_ += height;
            ++measuredRows_;
            ++measured_;
            changed = true;
        }
        if (!changed) break;
    }
    follow();
    std::vector<QivRowsInSightEngine::Row> rows;
    if (first < 0) return rows;
    int y = 0;
    for (int i = 0; i < first; ++i) y += heightOf(i) + spacing_;
    for (int i = first; i <= last; ++i) {
        rows.push_back({measuredRowKey(i), i, QRect(0, y, width(), heightOf(i))});
        y += heightOf(i) + spacing_;
    }
    return rows;
}

QWidget* QivMeasuredRowsInSight::scrollTo(int index) {
    if (index < 0 || index >= count_) return nullptr;
    attach();
    if (scroll_) {
        // Measured on the way in: placed twice, as its height may change as it is made.
        for (int pass = 0; pass < 2; ++pass) {
            const QRect row = rowRect(index);
            QWidget* port = scroll_->viewport();
            const int top = mapTo(port, row.topLeft()).y();
            QScrollBar* bar = scroll_->verticalScrollBar();
            if (top < 0) bar->setValue(bar->value() + top);
            else if (top + row.height() > port->height())
                bar->setValue(bar->value() + std::min(top, top + row.height() - port->height()));
            place();
        }
    }
    return widget(index);
}

void QivMeasuredRowsInSight::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void QivMeasuredRowsInSight::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

void QivMeasuredRowsInSight::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
}

bool QivMeasuredRowsInSight::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) measureShownAgain();
    return QWidget::event(event);
}

bool QivMeasuredRowsInSight::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
