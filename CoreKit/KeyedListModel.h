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
// changed gets `dataChanged` of its own (runs of neighbours share one). More
// than a few rows out of order are one layout change instead of a move each,
// and so are more than a few runs of rows that come or go (every other row
// new, say): the views' persistent rows of kept keys follow them and those of
// keys gone end, so any new list costs about what the same order costs. The
// model is reset only when the whole set is replaced: no key is kept (or a
// key is repeated, which the owner must not let happen; `rowOf` then finds
// its first row). Main thread only.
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
        if (rowByKeyStale_) {
            rowByKey_.clear();
            rowByKey_.reserve(qsizetype(rows_.size()));
            // The first row of a repeated key.
            for (std::size_t i = rows_.size(); i-- > 0;) rowByKey_.insert(rows_[i].key, int(i));
            rowByKeyStale_ = false;
        }
        const auto found = rowByKey_.constFind(key);
        return found == rowByKey_.cend() ? std::nullopt : std::optional<int>(*found);
    }
    // Whether a key stands in more than one row.
    bool repeatsKeys() const { return repeatsKeys_; }

    // More rows out of order than this move as one layout change, and more
    // runs of rows removed and inserted than this come as one too.
    static constexpr std::size_t mostMoves = 8;

protected:
    void replace(std::vector<Row> next) {
        const bool unique = !repeatsKeys_ && uniqueKeys(next);
        QHash<QString, std::size_t> wanted;
        for (std::size_t i = 0; i < next.size(); ++i) wanted.insert(next[i].key, i);
        const bool anyKept =
            std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return wanted.contains(row.key); });
        if (!unique || (!anyKept && !rows_.empty() && !next.empty())) {
            beginResetModel();
            rows_ = std::move(next);
            repeatsKeys_ = !uniqueKeys(rows_);
            rowByKeyStale_ = true;
            endResetModel();
            return;
        }
        if (runsComingOrGoing(wanted, next) > mostMoves) return relayout(wanted, std::move(next));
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

    // How many notices the rows removed and inserted would take: one a run of neighbours.
    std::size_t runsComingOrGoing(const QHash<QString, std::size_t>& wanted, const std::vector<Row>& next) const {
        std::size_t runs = 0;
        std::size_t kept = 0;
        bool gone = false;
        for (const Row& row : rows_) {
            const bool goes = !wanted.contains(row.key);
            runs += goes && !gone;
            kept += !goes;
            gone = goes;
        }
        // A new order alone looks nothing up.
        if (runs > mostMoves || kept == next.size()) return runs;
        bool added = false;
        for (const Row& row : next) {
            const bool comes = !rowOf(row.key);
            runs += comes && !added;
            added = comes;
        }
        return runs;
    }

    // The rows held become `next` in one layout change: the views' persistent
    // rows of kept keys go where their keys went and those of keys gone end
    // (a view's selection and current row with them), and kept rows whose
    // value changed are announced after, in runs that may take new rows in
    // between along.
    void relayout(const QHash<QString, std::size_t>& wanted, std::vector<Row> next) {
        enum Fate : char { New, Same, Changed };
        std::vector<Fate> fates(next.size(), New);
        for (const Row& row : rows_) {
            const auto to = wanted.constFind(row.key);
            if (to != wanted.cend()) fates[*to] = row == next[*to] ? Same : Changed;
        }
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& each : before) {
            const auto to = wanted.constFind(rows_[std::size_t(each.row())].key);
            // Made, not looked up: the new row may lie past the rows held so far.
            after.push_back(to == wanted.cend() ? QModelIndex() : createIndex(int(*to), each.column()));
        }
        changePersistentIndexList(before, after);
        rows_ = std::move(next);
        rowByKeyStale_ = true;
        Q_EMIT layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
        std::size_t i = 0;
        while (i < rows_.size()) {
            if (fates[i] != Changed) {
                ++i;
                continue;
            }
            std::size_t last = i;
            for (std::size_t end = i + 1; end < rows_.size() && fates[end] != Same; ++end)
                if (fates[end] == Changed) last = end;
            Q_EMIT dataChanged(index(int(i)), index(int(last)));
            i = last + 1;
        }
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
            rowByKeyStale_ = true;
            endRemoveRows();
            last = first - 1;
        }
    }

    // The longest run of kept rows already in the new order stays; every
    // other kept row moves to just after the row that comes before it in the
    // new order, or, when more than a few would, all take their places at once.
    void moveOutOfOrder(const QHash<QString, std::size_t>& wanted, const std::vector<Row>& next) {
        std::vector<std::size_t> targets;
        targets.reserve(rows_.size());
        for (const Row& row : rows_) targets.push_back(wanted.value(row.key));
        const std::vector<std::size_t> run = longestIncreasingRun(targets);
        if (rows_.size() - run.size() > mostMoves) return reorder(targets);
        std::vector<bool> stays(rows_.size(), false);
        for (std::size_t index : run) stays[index] = true;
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
                rowByKeyStale_ = true;
                endMoveRows();
            }
            settled.insert(target.key, true);
        }
    }

    // Every kept row to its place in the new order (`targets`: where each
    // goes among all the new rows), the views' persistent rows with them.
    void reorder(const std::vector<std::size_t>& targets) {
        std::vector<std::size_t> order(rows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return targets[a] < targets[b]; });
        std::vector<int> rowNow(rows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) rowNow[order[i]] = int(i);
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<Row> reordered;
        reordered.reserve(rows_.size());
        for (std::size_t from : order) reordered.push_back(std::move(rows_[from]));
        rows_ = std::move(reordered);
        rowByKeyStale_ = true;
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& each : before) after.push_back(index(rowNow[std::size_t(each.row())], each.column()));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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
            rowByKeyStale_ = true;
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
    bool repeatsKeys_ = false;
    // `rowOf`'s table, made again on the first look-up after a change.
    mutable QHash<QString, int> rowByKey_;
    mutable bool rowByKeyStale_ = true;
};

}  // namespace qiv
