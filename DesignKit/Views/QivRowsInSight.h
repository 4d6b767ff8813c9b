#pragma once

#include "CoreKit/KeyedListModel.h"
#include "DesignKit/Views/QivRowsInSightEngine.h"

#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <functional>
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
// not their widgets. A key the model repeats is shown once, at its first row.
// A widget is kept while its key stays listed and in sight; the one holding
// the keyboard stays wherever it is; a kept row whose value changed goes to
// `update` (true: shown in place) or is made anew. Tab moves between the
// rows' `focus` widgets in the list's order. A widget that goes is hidden
// and leaves the column at once, and is deleted on the next turn, as its
// press may have led here (QivRowsInSightEngine). The model and the scroll
// area must outlive it. Main thread.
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
        : QWidget(parent),
          model_(model),
          scroll_(scroll),
          rowHeight_(rowHeight),
          make_(std::move(make)),
          engine_(
              *this, [this] { return inSight(); },
              [this](const QivRowsInSightEngine::Row& row, QWidget* parent) -> QWidget* {
                  return make_(rowAt(row.index), parent);
              }) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        engine_.setLocate([this](const QString& key) -> std::optional<QivRowsInSightEngine::Row> {
            const std::optional<int> at = shownIndexOf(key);
            if (!at) return std::nullopt;
            return QivRowsInSightEngine::Row{key, *at, slot(*at)};
        });
        engine_.setFocusOf([this](QWidget& widget) { return focus_ ? focus_(static_cast<Widget&>(widget)) : nullptr; });
        engine_.setShown([this](QWidget& widget, const QivRowsInSightEngine::Row& row) {
            if (place_) place_(static_cast<Widget&>(widget), row.index, count());
        });
        const auto again = [this] { follow(); };
        connect(&model_, &QAbstractItemModel::rowsInserted, this, again);
        connect(&model_, &QAbstractItemModel::rowsRemoved, this, again);
        connect(&model_, &QAbstractItemModel::rowsMoved, this, again);
        connect(&model_, &QAbstractItemModel::layoutChanged, this, again);
        connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
            engine_.retireAll();
            follow();
        });
        connect(&model_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) { changed(from.row(), to.row()); });
        engine_.follow(scroll_);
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
    Widget* widget(const QString& key) const { return static_cast<Widget*>(engine_.widget(key)); }
    int made() const { return engine_.made(); }
    int rowHeight() const { return rowHeight_; }
    // The rows shown: the model's, less a repeated key's later rows.
    int count() const { return firsts_.empty() ? model_.rowCount() : int(firsts_.size()); }

    // Makes, places and drops the widgets for what the scroll area shows now.
    void place() { engine_.place(); }

private:
    std::vector<QivRowsInSightEngine::Row> inSight() const {
        QWidget* port = scroll_.viewport();
        const int top = port->isAncestorOf(this) ? mapFrom(port, QPoint(0, 0)).y() : 0;
        const int pitch = rowHeight_ + spacing_;
        const int first = std::max(0, top / pitch - 1);
        const int last = std::min(count() - 1, (top + port->height()) / pitch + 1);
        std::vector<QivRowsInSightEngine::Row> rows;
        for (int i = first; i <= last; ++i) rows.push_back({rowAt(i).key, i, slot(i)});
        return rows;
    }
    QRect slot(int index) const { return {0, index * (rowHeight_ + spacing_), width(), rowHeight_}; }
    const Row& rowAt(int index) const {
        return model_.rows()[std::size_t(firsts_.empty() ? index : firsts_[std::size_t(index)])];
    }
    std::optional<int> shownIndexOf(const QString& key) const {
        const std::optional<int> row = model_.rowOf(key);
        if (!row || firsts_.empty()) return row;
        const auto found = std::lower_bound(firsts_.begin(), firsts_.end(), *row);
        return int(found - firsts_.begin());
    }
    void follow() {
        // Only a model that repeats a key needs a list of the rows shown.
        firsts_.clear();
        if (model_.repeatsKeys()) {
            const auto& rows = model_.rows();
            for (int i = 0; i < int(rows.size()); ++i)
                if (model_.rowOf(rows[std::size_t(i)].key) == i) firsts_.push_back(i);
        }
        const int count = this->count();
        setFixedHeight(count == 0 ? 0 : count * (rowHeight_ + spacing_) - spacing_);
        place();
    }
    void changed(int from, int to) {
        const auto& rows = model_.rows();
        std::vector<std::pair<Widget*, Row>> kept;
        for (int i = std::max(from, 0); i <= to && i < int(rows.size()); ++i) {
            const Row& row = rows[std::size_t(i)];
            if (model_.rowOf(row.key) != i) continue;
            if (Widget* widget = this->widget(row.key)) kept.emplace_back(widget, row);
        }
        // `update` may change the list: each looked up again after it.
        for (const auto& [widget, row] : kept) {
            if (this->widget(row.key) != widget || (update_ && update_(*widget, row))) continue;
            if (this->widget(row.key) == widget) engine_.retire(row.key);
        }
        place();
    }

    KeyedListModel<Row>& model_;
    QAbstractScrollArea& scroll_;
    int rowHeight_;
    int spacing_ = 0;
    Make make_;
    Update update_;
    Place place_;
    Focus focus_;
    // The model's rows shown, when it repeats a key; else empty, and all are.
    std::vector<int> firsts_;
    QivRowsInSightEngine engine_;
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
