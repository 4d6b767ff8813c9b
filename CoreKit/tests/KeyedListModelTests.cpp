#include "CoreKit/KeyedListModel.h"
#include "TestSupport/ItemModelCheck.h"

#include <gtest/gtest.h>

#include <QtCore/QPersistentModelIndex>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace qiv {
namespace {

struct Entry {
    QString key;
    int value = 0;
    bool operator==(const Entry&) const = default;
};

class Entries : public KeyedListModel<Entry> {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        const Entry* entry = rowAt(index);
        if (!entry || role != Qt::DisplayRole) return {};
        return entry->key + QString::number(entry->value);
    }
    using KeyedListModel<Entry>::replace;
};

// "a1 b1 c1" -> rows.
std::vector<Entry> parse(const char* text) {
    std::vector<Entry> rows;
    for (const QString& word : QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rows.push_back({word.left(1), word.mid(1).toInt()});
    return rows;
}

// What a view sees: the notices in order, and the rows rebuilt from them alone.
struct Watcher {
    explicit Watcher(Entries& model) : model(model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            notices.push_back("insert " + std::to_string(first) + "-" + std::to_string(last));
            for (int row = first; row <= last; ++row) mirror.insert(mirror.begin() + row, shown(row));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            notices.push_back("remove " + std::to_string(first) + "-" + std::to_string(last));
            mirror.erase(mirror.begin() + first, mirror.begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                             notices.push_back("move " + std::to_string(first) + "->" + std::to_string(destination));
                             const QString moved = mirror[std::size_t(first)];
                             mirror.erase(mirror.begin() + first, mirror.begin() + last + 1);
                             mirror.insert(mirror.begin() + (destination > first ? destination - 1 : destination),
                                           moved);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             notices.push_back("change " + std::to_string(from.row()) + "-" + std::to_string(to.row()));
                             for (int row = from.row(); row <= to.row(); ++row) mirror[std::size_t(row)] = shown(row);
                         });
        // A layout change moves rows as the persistent indexes a view holds
        // say; a row whose index ended went, and a row none came to is new.
        QObject::connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, [this] {
            held.clear();
            for (int row = 0; row < this->model.rowCount(); ++row) held.emplace_back(this->model.index(row));
        });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] {
            notices.push_back("layout");
            std::vector<std::optional<QString>> moved(std::size_t(this->model.rowCount()));
            for (std::size_t i = 0; i < held.size(); ++i)
                if (held[i].isValid()) moved[std::size_t(held[i].row())] = mirror[i];
            mirror.clear();
            for (std::size_t row = 0; row < moved.size(); ++row) mirror.push_back(moved[row].value_or(shown(int(row))));
            held.clear();
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            notices.push_back("reset");
            mirror.clear();
            for (int row = 0; row < this->model.rowCount(); ++row) mirror.push_back(shown(row));
        });
    }
    QString shown(int row) const { return model.data(model.index(row), Qt::DisplayRole).toString(); }
    std::string joined() const {
        std::string all;
        for (const auto& notice : notices) all += (all.empty() ? "" : ", ") + notice;
        return all;
    }

    Entries& model;
    std::vector<std::string> notices;
    std::vector<QString> mirror;
    std::vector<QPersistentModelIndex> held;
};

TEST(KeyedListModel, TellsAViewOnlyWhatChanged) {
    const struct {
        const char* before;
        const char* after;
        const char* notices;
    } cases[] = {
        {"", "a1 b1", "insert 0-1"},
        {"a1 b1 c1", "a1 b2 c1", "change 1-1"},                    // one row's value
        {"a1 b1 c1 d1", "a2 b1 c1 d2", "change 0-0, change 3-3"},  // two apart: one notice each
        {"a1 b1 c1", "a2 b2 c1", "change 0-1"},                    // neighbours share one
        {"a1 b1 c1", "a1 b1 c1", ""},                              // nothing
        {"a1 b1 c1", "a1 c1", "remove 1-1"},
        {"a1 b1 c1 d1", "a1 d1", "remove 1-2"},
        {"a1 b1 c1 d1", "b1 d1", "remove 2-2, remove 0-0"},
        {"a1 c1", "a1 b1 c1 d1", "insert 1-1, insert 3-3"},
        {"a1 b1 c1 d1", "b1 c1 d1 a1", "move 0->4"},  // one moves, not three
        {"a1 b1 c1 d1", "d1 a1 b1 c1", "move 3->0"},
        {"a1 b1 c1", "c2 x1 a1", "remove 1-1, move 0->2, insert 1-1, change 0-0"},
        {"a1 b1", "x1 y1", "reset"},  // the whole set replaced
        {"a1 b1", "", "remove 0-1"},
        // A new order of more than a few rows: one layout change, not a move each.
        {"a1 b1 c1 d1 e1 f1 g1 h1 i1 j1 k1 l1", "l1 k1 j1 i1 h1 g1 f1 e1 d1 c1 b1 a1", "layout"},
        {"a1 b1 c1 d1 e1 f1 g1 h1 i1 j1 k1 l1", "l1 k1 j1 i1 h1 g1 f1 e1 d1 c2 x1 a1",
         "remove 1-1, layout, insert 10-10, change 9-9"},
        {"a1 b1 c1 d1 e1 f1 g1 h1 i1 j1 k1 l1", "l1 i1 f1 c1 k1 h1 e1 b1 j1 g1 d1 a1", "layout"},
    };
    for (const auto& c : cases) {
        Entries model;
        model.replace(parse(c.before));
        test::ItemModelCheck check(model);
        Watcher watcher(model);
        for (int row = 0; row < model.rowCount(); ++row) watcher.mirror.push_back(watcher.shown(row));
        model.replace(parse(c.after));
        EXPECT_EQ(watcher.joined(), c.notices) << c.before << " -> " << c.after;
        std::vector<QString> expected;
        for (const Entry& entry : parse(c.after)) expected.push_back(entry.key + QString::number(entry.value));
        EXPECT_EQ(watcher.mirror, expected) << c.before << " -> " << c.after;
        EXPECT_EQ(model.rows(), parse(c.after));
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.rowOf(model.rows()[std::size_t(row)].key), row) << c.before << " -> " << c.after;
        EXPECT_TRUE(check.faults().isEmpty()) << c.before << " -> " << c.after;
    }
}

// The rows "<prefix><from>".."<prefix><to - 1>", each of value 1.
std::vector<Entry> keyed(char prefix, int from, int to) {
    std::vector<Entry> rows;
    for (int i = from; i < to; ++i) rows.push_back({QStringLiteral("%1%2").arg(prefix).arg(i), 1});
    return rows;
}

// The rows "k0".."k<n-1>" with every other one new ("n1", "n3", ...), each of `value`.
std::vector<Entry> halfNew(int n, int value) {
    std::vector<Entry> rows;
    for (int i = 0; i < n; ++i) rows.push_back({QStringLiteral("%1%2").arg(i % 2 ? 'n' : 'k').arg(i), value});
    return rows;
}

// Whatever a new list keeps of n rows, it is told in a few notices however
// long the list: the rows end as given, a view rebuilt from the notices alone
// shows them, and a persistent index (a view's current row, its selection)
// of a kept key follows its row, while one of a key gone ends.
TEST(KeyedListModel, ANewListOfAnyKindIsAFewNoticesWhateverItsLength) {
    // From the rows "k0".."k<n-1>", each of value 1.
    const struct {
        const char* name;
        std::function<std::vector<Entry>(int n)> next;
        const char* notices;
    } cases[] = {
        {"every other row new", [](int n) { return halfNew(n, 1); }, "layout"},
        {"every other row new, the kept ones changed", [](int n) { return halfNew(n, 2); }, "layout, change *-*"},
        {"every other row new, in the reverse order",
         [](int n) {
             std::vector<Entry> rows = halfNew(n, 1);
             std::reverse(rows.begin(), rows.end());
             return rows;
         },
         "layout"},
        {"every other row gone",
         [](int n) {
             std::vector<Entry> rows;
             for (int i = 0; i < n; i += 2) rows.push_back({QStringLiteral("k%1").arg(i), 1});
             return rows;
         },
         "layout"},
        {"a new row after each",
         [](int n) {
             std::vector<Entry> rows;
             for (int i = 0; i < n; ++i) {
                 rows.push_back({QStringLiteral("k%1").arg(i), 1});
                 rows.push_back({QStringLiteral("n%1").arg(i), 1});
             }
             return rows;
         },
         "layout"},
        {"shuffled",
         [](int n) {
             std::vector<Entry> rows = keyed('k', 0, n);
             std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
             return rows;
         },
         "layout"},
        {"the first half gone, as many new at the end",
         [](int n) {
             std::vector<Entry> rows = keyed('k', n / 2, n);
             const std::vector<Entry> added = keyed('n', 0, n / 2);
             rows.insert(rows.end(), added.begin(), added.end());
             return rows;
         },
         "remove *-*, insert *-*"},
        {"all new", [](int n) { return keyed('n', 0, n); }, "reset"},
        {"a key repeated",
         [](int n) {
             std::vector<Entry> rows;
             for (int i = 0; i < n; ++i) rows.push_back({QStringLiteral("k%1").arg(i % 2 ? i - 1 : i), 1});
             return rows;
         },
         "reset"},
    };
    // The notices without their rows, which grow with the list.
    const auto shape = [](const std::string& notices) {
        return std::regex_replace(notices, std::regex("[0-9]+"), "*");
    };
    for (const auto& c : cases) {
        for (const int n : {40, 4000}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " rows");
            const std::vector<Entry> before = keyed('k', 0, n);
            const std::vector<Entry> after = c.next(n);
            Entries model;
            model.replace(before);
            test::ItemModelCheck check(model);
            Watcher watcher(model);
            for (int row = 0; row < model.rowCount(); ++row) watcher.mirror.push_back(watcher.shown(row));
            std::vector<QPersistentModelIndex> held;
            for (int row = 0; row < model.rowCount(); ++row) held.emplace_back(model.index(row));

            model.replace(after);
            EXPECT_EQ(shape(watcher.joined()), c.notices);
            EXPECT_EQ(model.rows(), after);
            std::vector<QString> shown;
            for (const Entry& entry : after) shown.push_back(entry.key + QString::number(entry.value));
            EXPECT_EQ(watcher.mirror, shown);
            const bool reset = std::string(c.notices) == "reset";
            for (int old = 0; old < n; ++old) {
                const std::optional<int> now = reset ? std::nullopt : model.rowOf(before[std::size_t(old)].key);
                ASSERT_EQ(held[std::size_t(old)].isValid(), now.has_value()) << old;
                if (now) ASSERT_EQ(held[std::size_t(old)].row(), *now) << old;
            }
            EXPECT_TRUE(check.faults().isEmpty()) << check.faults().join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(KeyedListModel, ARepeatedKeyResetsRatherThanGuess) {
    Entries model;
    model.replace(parse("a1 b1"));
    Watcher watcher(model);
    model.replace(parse("a1 a2 b1"));
    EXPECT_EQ(watcher.joined(), "reset");
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.repeatsKeys());
    EXPECT_EQ(model.rowOf("a"), 0) << "a repeated key is found at its first row";
    EXPECT_EQ(model.rowOf("b"), 2);
    model.replace(parse("b1 a1"));
    EXPECT_FALSE(model.repeatsKeys());
    EXPECT_EQ(model.rowOf("a"), 1);
}

TEST(KeyedListModel, FindsRowsByKey) {
    Entries model;
    model.replace(parse("a1 b2"));
    EXPECT_EQ(model.rowOf("b"), 1);
    EXPECT_EQ(model.rowOf("z"), std::nullopt);
    ASSERT_NE(model.rowAt(model.index(1)), nullptr);
    EXPECT_EQ(model.rowAt(model.index(1))->value, 2);
    EXPECT_EQ(model.rowAt(QModelIndex()), nullptr);
}

}  // namespace
}  // namespace qiv
