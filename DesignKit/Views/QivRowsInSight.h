#pragma once

#include "CoreKit/KeyedListModel.h"

#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qiv {

// The rows of a KeyedListModel, all of one height, standing one under the
// other (`spacing` apart) in a column that scrolls in `scroll`: a row's widget is made only
// while its row is in sight of the scroll area's viewport (and one row
// beyond each edge, so the keyboard can move on), and goes when it scrolls
// away. The column is as high as all the rows, so the scroll area scrolls
// as if every row stood there, but opening, scrolling and resizing cost the
// same for five rows as for thousands, and a long list holds its rows' data,
// not their widgets. A widget is kept while its key stays listed and in
// sight; the one holding the keyboard stays wherever it is; a kept row whose
// value changed goes to `update` (true: shown in place) or is made anew.
// Tab moves between the rows' `focus` widgets in the list's order. A widget
// that goes is hidden and leaves the column at once, and is deleted on the
// next turn, as its press may have led here. The model and the scroll area
// must outlive it. Main thread.
template <class Row, class Widget>
class QivRowsInSight final : public QWidget {
public:
    using Make = std::function<Widget*(const Row&, QWidget* parent)>;
    using Update = std::function<bool(Widget&, const Row&)>;
    // Shows a widget at its index of a list of `count` rows (a divider, say).
    using Place = std::function<void(Widget&, int index, int count)>;
    // The widget of a row that Tab stops at; null for none.
    using Focus = std::function<QWidget*(Widget&)>;

    QivRowsInSight(KeyedListModel<Row>& model, QAbstractScrollArea& scroll, int rowHeight, Make make,
                   QWidget* parent = nullptr)
        : QWidget(parent), model_(model), scroll_(scroll), rowHeight_(rowHeight), make_(std::move(make)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        const auto again = [this] { follow(); };
        connect(&model_, &QAbstractItemModel::rowsInserted, this, again);
        connect(&model_, &QAbstractItemModel::rowsRemoved, this, again);
        connect(&model_, &QAbstractItemModel::rowsMoved, this, again);
        connect(&model_, &QAbstractItemModel::layoutChanged, this, again);
        connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
            for (auto& [key, widget] : made_) retire(widget);
            made_.clear();
            follow();
        });
        connect(&model_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) { changed(from.row(), to.row()); });
        connect(scroll_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
        scroll_.viewport()->installEventFilter(this);
        follow();
    }

    void setUpdate(Update update) { update_ = std::move(update); }
    void setPlace(Place place) {
        place_ = std::move(place);
        this->place();
    }
    void setFocusOf(Focus focus) {
        focus_ = std::move(focus);
        this->place();
    }
    // The room between two rows.
    void setSpacing(int spacing) {
        spacing_ = std::max(0, spacing);
        follow();
    }

    // The widget of a row while it is made, else null.
    Widget* widget(const QString& key) const {
        const auto found = made_.find(key);
        return found == made_.end() ? nullptr : found->second;
    }
    int made() const { return int(made_.size()); }
    int rowHeight() const { return rowHeight_; }

    // Makes, places and drops the widgets for what the scroll area shows now.
    void place() {
        const auto& rows = model_.rows();
        const int count = int(rows.size());
        QWidget* port = scroll_.viewport();
        const int top = port->isAncestorOf(this) ? mapFrom(port, QPoint(0, 0)).y() : 0;
        const int pitch = rowHeight_ + spacing_;
        const int first = std::max(0, top / pitch - 1);
        const int last = std::min(count - 1, (top + port->height()) / pitch + 1);
        std::map<int, Widget*> byIndex;
        std::map<QString, Widget*> next;
        for (int i = first; i <= last; ++i) {
            const Row& row = rows[std::size_t(i)];
            Widget* widget = take(row.key);
            if (!widget) widget = make_(row, this);
            next.emplace(row.key, widget);
            byIndex.emplace(i, widget);
        }
        // The keyboard's row stays wherever it went.
        QWidget* focused = QApplication::focusWidget();
        for (auto it = made_.begin(); it != made_.end();) {
            const std::optional<int> at =
                focused && it->second->isAncestorOf(focused) ? model_.rowOf(it->first) : std::nullopt;
            if (!at) {
                ++it;
                continue;
            }
            byIndex.emplace(*at, it->second);
            next.emplace(it->first, it->second);
            it = made_.erase(it);
        }
        for (auto& [key, widget] : made_) retire(widget);
        made_ = std::move(next);
        QWidget* previous = nullptr;
        for (auto& [index, widget] : byIndex) {
            widget->setGeometry(0, index * pitch, width(), rowHeight_);
            if (place_) place_(*widget, index, count);
            widget->setVisible(true);
            QWidget* stop = focus_ ? focus_(*widget) : nullptr;
            if (!stop) continue;
            if (previous) QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == scroll_.viewport() && event->type() == QEvent::Resize) place();
        return QWidget::eventFilter(watched, event);
    }

private:
    void follow() {
        const int count = model_.rowCount();
        setFixedHeight(count == 0 ? 0 : count * (rowHeight_ + spacing_) - spacing_);
        place();
    }
    void changed(int from, int to) {
        const auto& rows = model_.rows();
        for (int i = std::max(from, 0); i <= to && i < int(rows.size()); ++i) {
            const Row& row = rows[std::size_t(i)];
            const auto found = made_.find(row.key);
            if (found == made_.end()) continue;
            if (update_ && update_(*found->second, row)) continue;
            retire(found->second);
            made_.erase(found);
        }
        place();
    }
    Widget* take(const QString& key) {
        const auto found = made_.find(key);
        if (found == made_.end()) return nullptr;
        Widget* widget = found->second;
        made_.erase(found);
        return widget;
    }
    static void retire(Widget* widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }

    KeyedListModel<Row>& model_;
    QAbstractScrollArea& scroll_;
    int rowHeight_;
    int spacing_ = 0;
    Make make_;
    Update update_;
    Place place_;
    Focus focus_;
    std::map<QString, Widget*> made_;
};

// A plain list of values as a KeyedListModel for QivRowsInSight: each value
// under the key `set` is given for it, unique in the list. Main thread.
template <class Value>
struct QivKeyedRow {
    QString key;
    Value value;

    bool operator==(const QivKeyedRow&) const = default;
};

template <class Value>
class QivKeyedRows final : public KeyedListModel<QivKeyedRow<Value>> {
public:
    using KeyedListModel<QivKeyedRow<Value>>::KeyedListModel;

    template <class KeyOf>
    void set(const std::vector<Value>& values, KeyOf keyOf) {
        std::vector<QivKeyedRow<Value>> rows;
        rows.reserve(values.size());
        for (const Value& value : values) rows.push_back(QivKeyedRow<Value>{keyOf(value), value});
        this->replace(std::move(rows));
    }

    QVariant data(const QModelIndex&, int = Qt::DisplayRole) const override { return {}; }
};

}  // namespace qiv
