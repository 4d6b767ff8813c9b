#include "SettingsFeature/Messages/MessagesListModel.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/Support/SupportTicketsListModel.h"
#include "SettingsFeature/Support/SupportTicketsModel.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "TestSupport/ItemModelCheck.h"
#include "TestSupport/ModelNotices.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qiv {
namespace {

using test::ScriptedStep;

OperationsContent settingsListNotice(std::string id, int minutesAgo, std::optional<bool> read = false,
                                     OperationsNoticeCategory category = OperationsNoticeCategory::System) {
    OperationsContent notice;
    notice.id = std::move(id);
    notice.updatedAt = Date(std::chrono::milliseconds(1'735'689'600'000)) - std::chrono::minutes(minutesAgo);
    notice.title = "标题 " + notice.id;
    notice.body = "\n第一行\n第二行";
    notice.read = read;
    notice.category = category;
    return notice;
}

OperationsTicket settingsListTicket(std::string id, std::string status = "open") {
    OperationsTicket ticket;
    ticket.id = std::move(id);
    ticket.title = "工单 " + ticket.id;
    ticket.status = std::move(status);
    return ticket;
}

QStringList settingsListKeys(const QAbstractItemModel& model) {
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row) keys << model.index(row, 0).data(Qt::UserRole + 1).toString();
    return keys;
}

// Selecting a notice and marking it read change its own row; a further page
// inserts rows below; a filter removes the hidden ones; a reset empties the list.
TEST(MessagesListModelTest, FollowsTheMessagesModelRowByRow) {
    test::ScriptedSettingsWorld world;
    world.clock.setNow(Date(std::chrono::milliseconds(1'735'689'600'000)));
    MessagesModel model(world.services());
    model.setTimeZone(QTimeZone::utc());
    MessagesListModel list(model);
    test::ItemModelCheck check(list);
    test::ModelNotices notices(list);

    world.operations->contentSteps.push_back(
        {.value = OperationsContentPage{{settingsListNotice("a", 1), settingsListNotice("b", 2, true),
                                         settingsListNotice("c", 3, std::nullopt, OperationsNoticeCategory::Node)},
                                        "next"}});
    test::runTask(model.load());
    EXPECT_EQ(notices.take(), "insert 0-2");
    EXPECT_EQ(settingsListKeys(list), (QStringList{"a", "b", "c"}));
    const QModelIndex first = list.index(0, 0);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("标题 a"));
    EXPECT_EQ(first.data(MessagesListModel::SummaryRole).toString(), QStringLiteral("第一行"));
    EXPECT_TRUE(first.data(MessagesListModel::UnreadRole).toBool());
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("未读，标题 a，") + first.data(MessagesListModel::TimeRole).toString());
    EXPECT_FALSE(list.index(1, 0).data(MessagesListModel::UnreadRole).toBool());

    world.operations->readSteps.push_back({});
    test::runTask(model.select("a"));
    EXPECT_EQ(notices.take(), "change 0-0, change 0-0") << "selected, then read";
    EXPECT_TRUE(list.rows()[0].selected);
    EXPECT_FALSE(list.rows()[0].unread);

    world.operations->contentSteps.push_back(
        {.value = OperationsContentPage{{settingsListNotice("b", 2, true), settingsListNotice("d", 9)}, ""}});
    test::runTask(model.loadMore());
    EXPECT_EQ(notices.take(), "insert 3-3");
    EXPECT_EQ(settingsListKeys(list), (QStringList{"a", "b", "c", "d"}));

    model.filter(OperationsNoticeCategory::Node);
    EXPECT_EQ(notices.take(), "remove 3-3, remove 0-1");
    EXPECT_EQ(settingsListKeys(list), (QStringList{"c"}));
    model.filter(std::nullopt);
    EXPECT_EQ(settingsListKeys(list), (QStringList{"a", "b", "c", "d"}));
    notices.take();

    model.reset();
    EXPECT_EQ(notices.take(), "remove 0-3");
    EXPECT_EQ(list.rowCount(), 0);
}

// A further page inserts below the rows held; a reload that changes one
// ticket's status changes its row alone.
TEST(SupportTicketsListModelTest, FollowsTheTicketsModelRowByRow) {
    test::ScriptedSettingsWorld world;
    SupportTicketsModel model(world.services());
    SupportTicketsListModel list(model);
    test::ItemModelCheck check(list);
    test::ModelNotices notices(list);

    world.operations->ticketSteps.push_back(
        {.value = OperationsTicketPage{{settingsListTicket("t1", "resolved"), settingsListTicket("t2")}, "n"}});
    test::runTask(model.load(false));
    EXPECT_EQ(notices.take(), "insert 0-1");
    EXPECT_EQ(list.index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("工单 t1，已解决"));
    EXPECT_TRUE(list.index(0, 0).data(SupportTicketsListModel::ResolvedRole).toBool());
    EXPECT_EQ(list.index(1, 0).data(SupportTicketsListModel::StatusRole).toString(), QStringLiteral("等待客服回复"));

    world.operations->ticketSteps.push_back({.value = OperationsTicketPage{{settingsListTicket("t3")}, ""}});
    test::runTask(model.load(true));
    EXPECT_EQ(notices.take(), "insert 2-2");

    model.open("t2");
    EXPECT_EQ(notices.take(), "") << "opening a ticket is none of the list's business";

    world.operations->ticketSteps.push_back(
        {.value = OperationsTicketPage{
             {settingsListTicket("t1", "resolved"), settingsListTicket("t2", "pending"), settingsListTicket("t3")},
             ""}});
    test::runTask(model.load(false));
    EXPECT_EQ(notices.take(), "change 1-1");
    EXPECT_EQ(settingsListKeys(list), (QStringList{"t1", "t2", "t3"}));
    EXPECT_EQ(list.rows()[1].status, QStringLiteral("处理中"));

    model.reset();
    EXPECT_EQ(notices.take(), "remove 0-2");
}

}  // namespace
}  // namespace qiv
