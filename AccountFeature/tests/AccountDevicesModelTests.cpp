#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"
#include "TestSupport/ItemModelCheck.h"
#include "TestSupport/ModelNotices.h"

#include <QtCore/QStringList>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::accountCenterDevice;
using test::accountCenterList;
using test::runTask;
using test::settle;

using AccountDevicesModelTest = test::AccountCenterTest;

QStringList accountDevicesKeys(const AccountDevicesModel& model) {
    QStringList keys;
    for (const auto& row : model.rows()) keys << row.key;
    return keys;
}

// Each load tells views only which rows came, went, moved or changed, by
// device id; a sign-out marks its own row and nothing else.
TEST_F(AccountDevicesModelTest, RowsFollowEachLoadByDeviceId) {
    start();
    test::ItemModelCheck check(devices());
    test::ModelNotices notices(devices());
    DeviceList renamed = accountCenterList({"me", "d3", "d2"});
    renamed.devices[1].model = "MacBook";
    account.deviceAnswers = {accountCenterList({"me", "d2"}), accountCenterList({"me", "d2", "d3"}),
                             accountCenterList({"me", "d3", "d2"}), renamed, accountCenterList({"me", "d2"})};
    const struct {
        const char* step;
        QString notices;
        QStringList keys;
    } steps[] = {
        {"first load", "insert 0-1", {"me", "d2"}},       {"a device came", "insert 2-2", {"me", "d2", "d3"}},
        {"two swapped", "move 1->3", {"me", "d3", "d2"}}, {"one renamed", "change 1-1", {"me", "d3", "d2"}},
        {"one went", "remove 1-1", {"me", "d2"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        runTask(devices().load());
        EXPECT_EQ(QString::fromStdString(notices.take()), step.notices);
        EXPECT_EQ(accountDevicesKeys(devices()), step.keys);
    }
    const QModelIndex other = devices().index(1);
    EXPECT_EQ(other.data(AccountDevicesModel::IDRole).toString(), QStringLiteral("d2"));
    EXPECT_EQ(other.data(Qt::DisplayRole).toString(), QStringLiteral("ThinkPad"));
    EXPECT_FALSE(other.data(AccountDevicesModel::CurrentRole).toBool());
    EXPECT_TRUE(devices().index(0).data(AccountDevicesModel::CurrentRole).toBool());

    // The sign-out marks its row while it runs, and the reload takes the row away.
    account.kickDelay = 1s;
    account.deviceAnswers = {accountCenterList({"me"})};
    auto kicking = test::launch(test::completion(devices().kick(accountCenterDevice("d2"))));
    settle();
    EXPECT_EQ(QString::fromStdString(notices.take()), QStringLiteral("change 1-1"));
    EXPECT_TRUE(other.data(AccountDevicesModel::KickingRole).toBool());
    clock.advance(1s);
    settle();
    ASSERT_TRUE(kicking->done);
    EXPECT_EQ(QString::fromStdString(notices.take()), QStringLiteral("remove 1-1"));
    EXPECT_EQ(accountDevicesKeys(devices()), QStringList{"me"});

    // Another account's sign-in empties the list.
    signInAs("uB");
    EXPECT_EQ(QString::fromStdString(notices.take()), QStringLiteral("remove 0-0"));
    EXPECT_EQ(devices().rowCount(), 0);
    EXPECT_TRUE(check.faults().isEmpty()) << check.faults().join('\n').toStdString();
}

struct AccountDevicesKickRow {
    const char* name;
    bool current;
    std::optional<DomainError> failure;
    std::optional<DomainError> reloadFailure;
    std::optional<QString> toast;
    bool sent;
    bool reloads;
};

TEST_F(AccountDevicesModelTest, KickOutcomes) {
    const AccountDevicesKickRow rows[] = {
        {"removed", false, std::nullopt, std::nullopt, AccountStrings::kickSucceeded(), true, true},
        {"removed, reload fails", false, std::nullopt, DomainError::network(),
         AccountPresentation::userMessage(DomainError::network()), true, true},
        {"this computer", true, std::nullopt, std::nullopt, QStringLiteral("不能下线当前设备"), false, false},
        {"already gone", false, DomainError::business(3005, "设备不存在"), std::nullopt, QStringLiteral("设备不存在"),
         true, true},
        {"other refusal", false, DomainError::business(3099, "手机繁忙"), std::nullopt, QStringLiteral("电脑繁忙"),
         true, false},
        {"session changed", false, DomainError::sessionChanged(), std::nullopt, std::nullopt, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.calls.clear();
        account.kicked.clear();
        account.kickError = row.failure;
        account.deviceAnswers = {accountCenterList({"me", "d2"})};
        if (row.reloadFailure) {
            account.deviceAnswers.push_back(*row.reloadFailure);
        } else {
            account.deviceAnswers.push_back(accountCenterList({"me"}));
        }
        start();
        runTask(devices().load());
        const Device target = accountCenterDevice(row.current ? "me" : "d2", row.current);
        devices().requestKick(target);
        EXPECT_EQ(modal(), row.current ? std::nullopt : std::optional(AccountModal::confirmKick(target)));
        runTask(devices().kick(target));
        EXPECT_EQ(toast(), row.toast);
        EXPECT_EQ(account.kicked.size(), row.sent ? 1U : 0U);
        EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "listDevices"), row.reloads ? 2 : 1);
        EXPECT_FALSE(devices().state().kickingDeviceId);
        EXPECT_FALSE(devices().state().failed);
        EXPECT_FALSE(modal());
        stop();
    }
}

TEST_F(AccountDevicesModelTest, AFailedFirstLoadShowsTheFailureStateAndNoToast) {
    start();
    account.deviceAnswers = {DomainError::network(), accountCenterList({"me"})};
    runTask(devices().load());
    EXPECT_TRUE(devices().state().failed);
    EXPECT_FALSE(toast());
    runTask(devices().load());
    EXPECT_FALSE(devices().state().failed);
    EXPECT_EQ(devices().state().list, accountCenterList({"me"}));
}

// The list the removal's reload brings is the newest; a load that began
// before it and answers later does not put the removed device back.
TEST_F(AccountDevicesModelTest, AnOlderLoadFinishingAfterTheReloadAppliesNothing) {
    start();
    account.deviceAnswers = {accountCenterList({"me", "d2"}), accountCenterList({"me"})};
    account.deviceDelays = {5s, 0s};
    auto older = test::launch(test::completion(devices().load()));
    settle();
    runTask(devices().kick(accountCenterDevice("d2")));
    EXPECT_EQ(devices().state().list, accountCenterList({"me"}));
    clock.advance(5s);
    settle();
    ASSERT_TRUE(older->done);
    EXPECT_EQ(devices().state().list, accountCenterList({"me"}));
    EXPECT_EQ(accountDevicesKeys(devices()), QStringList{"me"});
    EXPECT_FALSE(devices().state().loading);
}

TEST_F(AccountDevicesModelTest, ADeviceListOfAArrivingAfterBSignedInIsDropped) {
    start("uA");
    account.deviceAnswers = {accountCenterList({"a-me", "a-2"})};
    account.deviceDelays = {5s};
    auto load = test::launch(test::completion(devices().load()));
    settle();
    signInAs("uB");
    clock.advance(5s);
    settle();
    ASSERT_TRUE(load->done);
    EXPECT_FALSE(devices().state().list);
    EXPECT_EQ(devices().rowCount(), 0);
    EXPECT_FALSE(devices().state().loading);
    EXPECT_FALSE(devices().state().failed);
}

}  // namespace
}  // namespace qiv
