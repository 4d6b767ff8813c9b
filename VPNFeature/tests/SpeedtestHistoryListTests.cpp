#include "TestSupport/ItemModelCheck.h"
#include "VPNFeature/Presentation/SpeedtestHistoryList.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

SpeedtestHistoryRow historyListRow(const char* id, const char* subtitle = "刚刚") {
    return SpeedtestHistoryRow{QString::fromUtf8(id), QStringLiteral("东京 ") + QString::fromUtf8(id),
                               QString::fromUtf8(subtitle), QStringLiteral("↓81.0  ↑11.0"), SpeedtestTone::Success};
}

std::vector<std::string> historyListKeys(const SpeedtestHistoryList& list) {
    std::vector<std::string> keys;
    for (const auto& line : list.rows()) keys.push_back(line.key.toStdString());
    return keys;
}

TEST(SpeedtestHistoryListTest, ANewResultInsertsOneRowAndAgeingChangesRowsInPlace) {
    SpeedtestHistoryList list;
    test::ItemModelCheck check(list);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

    list.setRows({historyListRow("a"), historyListRow("b", "今天 10:00")});
    EXPECT_EQ(historyListKeys(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(inserted.count(), 1);

    // A newer result on top: one insertion, nothing else.
    list.setRows({historyListRow("c"), historyListRow("a"), historyListRow("b", "今天 10:00")});
    EXPECT_EQ(historyListKeys(list), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(changed.count(), 0);

    // Aged: the same rows, one worded anew.
    list.setRows({historyListRow("c", "1 分钟前"), historyListRow("a"), historyListRow("b", "今天 10:00")});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.front().at(1).toModelIndex().row(), 0);
    EXPECT_EQ(list.historyRow(list.index(0))->subtitle, QStringLiteral("1 分钟前"));

    // Cleared.
    list.setRows({});
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(check.faults().isEmpty()) << check.faults().join(u'\n').toStdString();
}

TEST(SpeedtestHistoryListTest, DataIsTheTitleAndTheSpokenLabel) {
    SpeedtestHistoryList list;
    list.setRows({historyListRow("a")});
    const QModelIndex first = list.index(0);
    EXPECT_EQ(list.data(first, Qt::DisplayRole).toString(), QStringLiteral("东京 a"));
    EXPECT_EQ(list.data(first, Qt::AccessibleTextRole).toString(), QStringLiteral("东京 a，刚刚，↓81.0  ↑11.0"));
    EXPECT_FALSE(list.data(list.index(1), Qt::DisplayRole).isValid());
    EXPECT_EQ(list.historyRow(list.index(1)), nullptr);
}

}  // namespace
}  // namespace qiv
