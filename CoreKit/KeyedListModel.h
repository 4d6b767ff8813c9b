#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace qiv {

// A list model over rows that each carry a `key` (a QString) unique in the
// list, and compare with `==`. `replace` turns the rows held into the given
// ones with only the notices a view needs, so a view keeps its current row,
// selection, scroll position and focus across a change: rows whose key went
// are removed, rows whose key is new are inserted, rows that kept their key
// but left the order of the others are moved, and a kept row whose value
// changed gets `dataChanged` of its own (runs of neighbours share one). The
// model is reset only when the whole set is replaced: no key is kept (or a
// key is repeated, which the owner must not let happen). Main thread only.
template <class Row>
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }

    const std::vector<Row>& rows() const { return rows_; }
    // Null for an index of another model or out of range.
    const Row* rowAt(const QModelIndex& index) const {
        if (!index.isValid() || index.model() != this || index.row() >= int(rows_.size())) return nullptr;
        return &rows_[std::size_t(index.row())];
    }
    std::optional<int> rowOf(const QString& key) const {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].key == key) return int(i);
        return std::nullopt;
    }

protected:
    void replace(std::vector<Row> next) {
        const bool unique = uniqueKeys(rows_) && uniqueKeys(next);
        QHash<QString, std::size_t> wanted;
        for (std::size_t i = 0; i < next.size(); ++i) wanted.insert(next[i].key, i);
        const bool anyKept =
            std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return wanted.contains(row.key); });
        if (!unique || (!anyKept && !rows_.empty() && !next.empty())) {
            beginResetModel();
            rows_ = std::move(next);
            endResetModel();
            return;
        }
        removeGone(wanted);
        moveOutOfOrder(wanted, next);
        insertNew(next);
        announceChanged(next);
    }

private:
    static bool uniqueKeys(const std::vector<Row>& rows) {
        QHash<QString, bool> seen;
        for (const Row& row : rows) {
            if (seen.contains(row.key)) return false;
            seen.insert(row.key, true);
        }
        return true;
    }

    // From the end, in runs of neighbours.
    void removeGone(const QHash<QString, std::size_t>& wanted) {
        int last = int(rows_.size()) - 1;
        while (last >= 0) {
            if (wanted.contains(rows_[std::size_t(last)].key)) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !wanted.contains(rows_[std::size_t(first - 1)].key)) --first;
            beginRemoveRows({}, first, last);
            rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    // The longest run of kept rows already in the new order stays; every
    // other kept row moves to just after the row that comes before it in the
    // new order.
    void moveOutOfOrder(const QHash<QString, std::size_t>& wanted, const std::vector<Row>& next) {
        std::vector<std::size_t> targets;
        targets.reserve(rows_.size());
        for (const Row& row : rows_) targets.push_back(wanted.value(row.key));
        std::vector<bool> stays(rows_.size(), false);
        for (std::size_t index : longestIncreasingRun(targets)) stays[index] = true;
        QHash<QString, bool> settled;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (stays[i]) settled.insert(rows_[i].key, true);
        for (const Row& target : next) {
            // Looked up only for a row that moves: a list kept in order costs no search.
            if (settled.contains(target.key)) continue;
            const auto from = rowOf(target.key);
            if (!from) continue;
            // After the nearest row before it in the new order that is already in place.
            int after = -1;
            for (std::size_t j = wanted.value(target.key); j-- > 0;) {
                if (!settled.contains(next[j].key)) continue;
                after = *rowOf(next[j].key);
                break;
            }
            const int destination = after + 1;
            if (destination != *from && destination != *from + 1) {
                beginMoveRows({}, *from, *from, {}, destination);
                Row moved = std::move(rows_[std::size_t(*from)]);
                rows_.erase(rows_.begin() + *from);
                rows_.insert(rows_.begin() + (destination > *from ? destination - 1 : destination), std::move(moved));
                endMoveRows();
            }
            settled.insert(target.key, true);
        }
    }

    // The held rows are now the kept ones in the new order.
    void insertNew(const std::vector<Row>& next) {
        std::size_t at = 0;
        std::size_t j = 0;
        while (j < next.size()) {
            if (at < rows_.size() && rows_[at].key == next[j].key) {
                ++at;
                ++j;
                continue;
            }
            std::size_t end = j;
            while (end < next.size() && !(at < rows_.size() && rows_[at].key == next[end].key)) ++end;
            beginInsertRows({}, int(at), int(at + (end - j) - 1));
            // Copied: `announceChanged` compares every held row with `next` afterwards.
            rows_.insert(rows_.begin() + std::ptrdiff_t(at), next.begin() + std::ptrdiff_t(j),
                         next.begin() + std::ptrdiff_t(end));
            endInsertRows();
            at += end - j;
            j = end;
        }
    }

    void announceChanged(std::vector<Row>& next) {
        std::size_t i = 0;
        while (i < rows_.size()) {
            if (rows_[i] == next[i]) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < rows_.size() && !(rows_[end] == next[end])) {
                rows_[end] = std::move(next[end]);
                ++end;
            }
            Q_EMIT dataChanged(index(int(i)), index(int(end - 1)));
            i = end;
        }
    }

    // The positions of one longest strictly increasing subsequence.
    static std::vector<std::size_t> longestIncreasingRun(const std::vector<std::size_t>& values) {
        std::vector<std::size_t> tails;  // positions of the smallest tail of each length
        std::vector<std::ptrdiff_t> before(values.size(), -1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto place =
                std::lower_bound(tails.begin(), tails.end(), values[i],
                                 [&](std::size_t position, std::size_t value) { return values[position] < value; });
            if (place != tails.begin()) before[i] = std::ptrdiff_t(*std::prev(place));
            if (place == tails.end())
                tails.push_back(i);
            else
                *place = i;
        }
        std::vector<std::size_t> run;
        for (std::ptrdiff_t i = tails.empty() ? -1 : std::ptrdiff_t(tails.back()); i >= 0; i = before[std::size_t(i)])
            run.push_back(std::size_t(i));
        std::reverse(run.begin(), run.end());
        return run;
    }

    std::vector<Row> rows_;
};

}  // namespace qiv
