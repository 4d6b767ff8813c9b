#pragma once

#include "CoreKit/KeyedListModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

namespace qiv {

// The widgets of a list, grid or thread, one per key, kept by key: a widget
// lives as long as its item is listed, so the hover, focus, selection and
// scrolling of the others survive every change. It follows either a
// KeyedListModel (`follow`: its row notices are acted on one by one, so an
// update costs what it changed; a layout change is matched by key) or a list handed over whole (`sync`: every
// item is matched by key). A new item gets a widget of `make`; a kept one goes
// to `update` (when following a model, only a row that changed), which shows
// it in place (returning nothing or true) or returns false for a new widget in
// its place. With a layout the widgets stand in it from item `first` on, in
// the items' order with nothing between them; without one the owner places
// them (`widgets()`). A widget that goes is hidden and leaves its parent at
// once, and is deleted on the next turn (or with the follower, should that go
// first), as it may be the one whose press led here. The widgets belong to
// their parent: an owner about to delete the parent first calls
// `setLayout(nullptr)`. Main thread.
template <typename Key, typename Widget>
class QivKeyedWidgets {
public:
    QivKeyedWidgets() = default;
    QivKeyedWidgets(const QivKeyedWidgets&) = delete;
    QivKeyedWidgets& operator=(const QivKeyedWidgets&) = delete;
    ~QivKeyedWidgets() {
        stopFollowing();
        for (const QPointer<QWidget>& widget : retired_) delete widget.data();
    }

    // Where the widgets stand from now on. The widgets made for the old place
    // go; a follower of a model makes one per row for the new place, or,
    // given none, holds none until it has one.
    void setLayout(QBoxLayout* layout, int first = 0) {
        retireAll();
        layout_ = layout;
        first_ = first;
        if (!refill_) return;
        refill_();
        announce();
    }

    // The widgets for `items` in their order. An item whose key came earlier
    // in the list is passed over.
    template <typename Item, typename KeyOf, typename Make, typename Update>
    const std::vector<Widget*>& sync(const std::vector<Item>& items, KeyOf keyOf, Make make, Update update) {
        std::map<Key, std::size_t> wanted;
        std::vector<const Item*> listed;
        std::vector<Key> keys;
        for (const Item& item : items) {
            Key key = keyOf(item);
            if (wanted.count(key)) continue;
            wanted.emplace(key, listed.size());
            listed.push_back(&item);
            keys.push_back(std::move(key));
        }
        for (std::size_t at = keys_.size(); at-- > 0;)
            if (!wanted.count(keys_[at])) remove(at);
        for (std::size_t at = 0; at < listed.size(); ++at) {
            if (at < keys_.size() && keys_[at] == keys[at]) {
                change(at, *listed[at], make, update);
                continue;
            }
            const auto found =
                std::find(keys_.begin() + std::ptrdiff_t(std::min(at, keys_.size())), keys_.end(), keys[at]);
            if (found == keys_.end()) {
                insert(at, keys[at], make(*listed[at]));
                continue;
            }
            move(std::size_t(found - keys_.begin()), 1, at);
            change(at, *listed[at], make, update);
        }
        return widgets_;
    }

    // Follows the rows of `model`, which must outlive the following (until
    // the follower goes or follows another). `changed` runs after each change
    // the widgets followed.
    template <typename Row, typename Make, typename Update>
    void follow(const KeyedListModel<Row>& model, Make make, Update update, std::function<void()> changed = {}) {
        static_assert(std::is_same_v<Key, QString>, "a KeyedListModel's rows are keyed by a QString");
        stopFollowing();
        retireAll();
        const KeyedListModel<Row>* source = &model;
        changed_ = std::move(changed);
        const auto rowAt = [source](int at) -> const Row& { return source->rows()[std::size_t(at)]; };
        auto insertRows = [this, rowAt, make](int first, int last) mutable {
            for (int at = first; at <= last; ++at) {
                const Row& row = rowAt(at);
                insert(std::size_t(at), row.key, make(row));
            }
        };
        refill_ = [this, source, insertRows]() mutable {
            if (layout_ && !source->rows().empty()) insertRows(0, int(source->rows().size()) - 1);
        };
        const auto live = [this](const QModelIndex& parent) { return !parent.isValid() && layout_; };
        connections_ = {
            QObject::connect(source, &QAbstractItemModel::rowsInserted, source,
                             [this, live, insertRows](const QModelIndex& parent, int first, int last) mutable {
                                 if (!live(parent)) return;
                                 insertRows(first, last);
                                 announce();
                             }),
            QObject::connect(source, &QAbstractItemModel::rowsRemoved, source,
                             [this, live](const QModelIndex& parent, int first, int last) {
                                 if (!live(parent)) return;
                                 for (int at = std::min(last, int(keys_.size()) - 1); at >= first; --at)
                                     remove(std::size_t(at));
                                 announce();
                             }),
            QObject::connect(
                source, &QAbstractItemModel::rowsMoved, source,
                [this, live](const QModelIndex& parent, int first, int last, const QModelIndex&, int destination) {
                    if (!live(parent)) return;
                    const int count = last - first + 1;
                    move(std::size_t(first), std::size_t(count),
                         std::size_t(destination > last ? destination - count : destination));
                    announce();
                }),
            QObject::connect(source, &QAbstractItemModel::dataChanged, source,
                             [this, rowAt, make, update](const QModelIndex& from, const QModelIndex& to) mutable {
                                 if (!layout_ || from.parent().isValid()) return;
                                 for (int at = from.row(); at <= to.row() && at < int(keys_.size()); ++at)
                                     change(std::size_t(at), rowAt(at), make, update);
                                 announce();
                             }),
            QObject::connect(source, &QAbstractItemModel::modelReset, source, [this] { reset(); }),
            QObject::connect(source, &QAbstractItemModel::layoutChanged, source,
                             [this, source, make]() mutable {
                                 if (!layout_) return;
                                 relayout(source->rows(), make);
                                 announce();
                             }),
        };
        refill_();
        announce();
    }

    const std::vector<Widget*>& widgets() const { return widgets_; }
    Widget* find(const Key& key) const {
        const auto found = std::find(keys_.begin(), keys_.end(), key);
        return found == keys_.end() ? nullptr : widgets_[std::size_t(found - keys_.begin())];
    }

private:
    void insert(std::size_t at, const Key& key, Widget* widget) {
        keys_.insert(keys_.begin() + std::ptrdiff_t(at), key);
        widgets_.insert(widgets_.begin() + std::ptrdiff_t(at), widget);
        place(at, widget);
    }

    // Through QWidget: a widget may name a `show` of its own.
    void place(std::size_t at, QWidget* widget) {
        if (!layout_) return;
        layout_->insertWidget(first_ + int(at), widget);
        widget->show();
    }

    void remove(std::size_t at) {
        Widget* widget = widgets_[at];
        keys_.erase(keys_.begin() + std::ptrdiff_t(at));
        widgets_.erase(widgets_.begin() + std::ptrdiff_t(at));
        retire(widget);
    }

    // The `count` widgets from `from` on, to stand from `to` on among the others.
    void move(std::size_t from, std::size_t count, std::size_t to) {
        if (from == to || from + count > keys_.size()) return;
        std::vector<Key> keys(keys_.begin() + std::ptrdiff_t(from), keys_.begin() + std::ptrdiff_t(from + count));
        std::vector<Widget*> widgets(widgets_.begin() + std::ptrdiff_t(from),
                                     widgets_.begin() + std::ptrdiff_t(from + count));
        keys_.erase(keys_.begin() + std::ptrdiff_t(from), keys_.begin() + std::ptrdiff_t(from + count));
        widgets_.erase(widgets_.begin() + std::ptrdiff_t(from), widgets_.begin() + std::ptrdiff_t(from + count));
        to = std::min(to, keys_.size());
        keys_.insert(keys_.begin() + std::ptrdiff_t(to), keys.begin(), keys.end());
        widgets_.insert(widgets_.begin() + std::ptrdiff_t(to), widgets.begin(), widgets.end());
        if (!layout_) return;
        for (Widget* widget : widgets) layout_->removeWidget(widget);
        for (std::size_t i = 0; i < widgets.size(); ++i) layout_->insertWidget(first_ + int(to + i), widgets[i]);
    }

    template <typename Item, typename Make, typename Update>
    void change(std::size_t at, const Item& item, Make& make, Update& update) {
        if constexpr (std::is_void_v<std::invoke_result_t<Update&, Widget&, const Item&>>) {
            update(*widgets_[at], item);
        } else {
            if (update(*widgets_[at], item)) return;
            Widget* old = widgets_[at];
            Widget* widget = make(item);
            widgets_[at] = widget;
            retire(old);
            place(at, widget);
        }
    }

    void retire(QWidget* widget) {
        if (layout_) layout_->removeWidget(widget);
        widget->hide();
        widget->setParent(nullptr);
        // Without a parent now: deleted here should the follower go first.
        std::erase_if(retired_, [](const QPointer<QWidget>& gone) { return gone.isNull(); });
        retired_.emplace_back(widget);
        // Not deleteLater: that waits for the event loop the change ran in to
        // return, and a caller that settles with processEvents would never see it go.
        QTimer::singleShot(0, [held = QPointer<QWidget>(widget)] { delete held.data(); });
    }

    // The widgets for `rows`, in their order: a kept key's own, a new key's
    // made. The widgets of keys gone go first, as one may hold the keyboard.
    template <typename Row, typename Make>
    void relayout(const std::vector<Row>& rows, Make& make) {
        std::map<Key, Widget*> gone;
        for (std::size_t at = 0; at < keys_.size(); ++at) gone.emplace(keys_[at], widgets_[at]);
        std::map<Key, Widget*> kept;
        // (A key not held extracts nothing, and nothing is inserted.)
        for (const Row& row : rows) kept.insert(gone.extract(row.key));
        for (const auto& [key, widget] : gone) retire(widget);
        keys_.clear();
        widgets_.clear();
        for (const auto& [key, widget] : kept) layout_->removeWidget(widget);
        for (const Row& row : rows) {
            const auto found = kept.find(row.key);
            insert(keys_.size(), row.key, found != kept.end() ? found->second : make(row));
        }
    }

    void retireAll() {
        while (!keys_.empty()) remove(keys_.size() - 1);
    }

    void reset() {
        retireAll();
        if (refill_) refill_();
        announce();
    }

    void announce() const {
        if (changed_) changed_();
    }

    void stopFollowing() {
        for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
        connections_.clear();
        refill_ = {};
        changed_ = {};
    }

    std::vector<Key> keys_;
    std::vector<Widget*> widgets_;
    QPointer<QBoxLayout> layout_;
    int first_ = 0;
    std::function<void()> refill_;
    std::function<void()> changed_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<QPointer<QWidget>> retired_;
};

}  // namespace qiv
