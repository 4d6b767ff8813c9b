#include "DesignKit/Views/QivMeasuredRowsInSight.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <utility>

namespace qiv {

QivMeasuredRowsInSight::QivMeasuredRowsInSight(int count, int estimate, Make make, Height height, QWidget* parent)
    : QWidget(parent),
      count_(std::max(0, count)),
      estimate_(std::max(1, estimate)),
      make_(std::move(make)),
      height_(std::move(height)),
      heights_(std::size_t(count_), -1) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    follow();
}

void QivMeasuredRowsInSight::setSpacing(int spacing) {
    spacing_ = std::max(0, spacing);
    follow();
    place();
}

QWidget* QivMeasuredRowsInSight::widget(int index) const {
    const auto found = made_.find(index);
    return found == made_.end() ? nullptr : found->second;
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
    if (placing_ || !isVisible()) return;
    placing_ = true;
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
    // The row at the top edge, and where it stood before rows above it were measured.
    int anchor = -1;
    int anchorTop = 0;
    std::map<int, QWidget*> shown;
    // Measuring a row moves those below it: placed again until nothing in sight is new.
    for (int pass = 0; pass < 4; ++pass) {
        shown.clear();
        std::vector<int> tops(std::size_t(count_), 0);
        int y = 0;
        int first = -1;
        int last = -1;
        for (int i = 0; i < count_; ++i) {
            tops[std::size_t(i)] = y;
            const int height = heightOf(i);
            if (y + height > top && y < bottom) {
                if (first < 0) first = i;
                last = i;
            }
            if (y >= bottom && last >= 0) break;
            y += height + spacing_;
        }
        if (first < 0) break;
        if (anchor < 0) {
            anchor = first;
            anchorTop = tops[std::size_t(first)];
        }
        first = std::max(0, first - 1);
        last = std::min(count_ - 1, last + 1);
        bool changed = false;
        for (int i = first; i <= last; ++i) {
            QWidget* row = widget(i);
            if (!row) {
                row = make_(i, this);
                made_.emplace(i, row);
            }
            shown.emplace(i, row);
            int& height = heights_[std::size_t(i)];
            if (height >= 0) continue;
            const int forWidth = row->heightForWidth(width());
            height = std::max(0, forWidth >= 0 ? forWidth : row->sizeHint().height());
            measuredSum_ += height;
            ++measuredRows_;
            ++measured_;
            changed = true;
        }
        if (!changed) break;
    }
    // What left the view goes, but the keyboard's row stays wherever it went.
    QWidget* focused = QApplication::focusWidget();
    for (auto it = made_.begin(); it != made_.end();) {
        if (shown.contains(it->first) || (focused && (it->second == focused || it->second->isAncestorOf(focused)))) {
            shown.emplace(it->first, it->second);
            ++it;
            continue;
        }
        retire(it->second);
        it = made_.erase(it);
    }
    follow();
    int y = 0;
    int next = 0;
    QWidget* previous = nullptr;
    for (auto& [index, row] : shown) {
        for (; next < index; ++next) y += heightOf(next) + spacing_;
        row->setGeometry(0, y, width(), heightOf(index));
        row->setVisible(true);
        QWidget* stop = focus_ ? focus_(*row) : row;
        if (!stop || !(stop->focusPolicy() & Qt::TabFocus)) continue;
        if (previous) QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    placing_ = false;
    // Rows measured above the top row moved it: the view follows it.
    if (anchor >= 0 && scroll_) {
        const int delta = rowRect(anchor).y() - anchorTop;
        if (delta != 0) scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() + delta);
    }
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

bool QivMeasuredRowsInSight::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void QivMeasuredRowsInSight::retire(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace qiv
