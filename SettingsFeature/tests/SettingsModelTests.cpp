#include "CoreKit/InMemoryKeyValueStore.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Store/InMemorySettingsStore.h"
#include "SettingsFeature/Store/KeyValueSettingsStore.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace qiv {
namespace {

class SettingsModelTestAutostartEntry final : public AutostartEntryControlling {
public:
    AutostartEntryStatus status() const override { return current; }
    void setEnabled(bool enabled) override {
        calls.push_back(enabled);
        if (refuse) {
            // The system may still have changed something before refusing.
            current = afterRefusal;
            throw std::runtime_error("refused");
        }
        current = enabled ? AutostartEntryStatus::Enabled : AutostartEntryStatus::Disabled;
    }

    AutostartEntryStatus current = AutostartEntryStatus::Disabled;
    bool refuse = false;
    AutostartEntryStatus afterRefusal = AutostartEntryStatus::Disabled;
    std::vector<bool> calls;
};

class SettingsModelTestNotifications final : public NotificationStatusReading {
public:
    QCoro::Task<NotificationAuthorization> authorization() override {
        ++reads;
        co_return answer;
    }
    bool openSystemSettings() override {
        ++opened;
        return opens;
    }

    NotificationAuthorization answer = NotificationAuthorization::Authorized;
    int reads = 0;
    int opened = 0;
    // Whether a settings program starts.
    bool opens = true;
};

class SettingsModelTest : public ::testing::Test {
protected:
    SettingsModelTest()
        : center(world.store, world.report(), world.source(), world.reportForAccount()),
          model(store, autostartEntry, notifications, center) {
        model.setOpenFrame([this](DesignFrame frame) { opened.push_back(frame); });
    }

    void authorize(bool authorized) {
        model.setConnection({.connected = false, .scope = SettingsProtectionScope::Rule, .authorized = authorized});
    }

    test::ConsentCenterFakeWorld world;
    DataSharingConsentCenter center;
    InMemorySettingsStore store;
    SettingsModelTestAutostartEntry autostartEntry;
    SettingsModelTestNotifications notifications;
    SettingsModel model;
    std::vector<DesignFrame> opened;
};

TEST_F(SettingsModelTest, TheAccountDecidesTheStoredSwitch) {
    store.setAutoConnectAccounts({"u1"});
    model.setAccount("u1");
    EXPECT_EQ(model.accountId(), "u1");
    EXPECT_TRUE(model.autoConnectStored());
    model.setAccount("u2");
    EXPECT_FALSE(model.autoConnectStored());
    model.setAccount(std::string());
    EXPECT_EQ(model.accountId(), std::nullopt);
    EXPECT_FALSE(model.autoConnectStored());
    EXPECT_TRUE(model.autoConnectEnabled("u1"));
    EXPECT_FALSE(model.autoConnectEnabled("u2"));
}

TEST_F(SettingsModelTest, AutoConnectNeedsAnAccountAndAnAuthorizedVPN) {
    model.setAccount("u1");
    model.setAutoConnect(true);
    EXPECT_TRUE(store.autoConnectAccounts().empty());
    EXPECT_FALSE(model.autoConnectStored());
    EXPECT_FALSE(model.autoConnectAvailable());
    EXPECT_EQ(model.autoConnectSubtitle(), QStringLiteral("完成首次连接授权后可用"));

    store.setAutoConnectAccounts({"u1"});
    model.setAccount("u1");
    EXPECT_FALSE(model.autoConnectDisplayedOn());
    authorize(true);
    EXPECT_TRUE(model.autoConnectDisplayedOn());
    EXPECT_EQ(model.autoConnectSubtitle(), QStringLiteral("打开 App 后按上次选择的线路自动连接"));

    model.setAutoConnect(false);
    EXPECT_TRUE(store.autoConnectAccounts().empty());
    model.setAccount("u2");
    model.setAutoConnect(false);
    EXPECT_FALSE(model.autoConnectStored());
    model.setAutoConnect(true);
    EXPECT_EQ(store.autoConnectAccounts(), std::set<std::string>{"u2"});

    model.setAccount(std::nullopt);
    EXPECT_FALSE(model.autoConnectAvailable());
}

TEST_F(SettingsModelTest, ForgettingTouchesOnlyThatAccount) {
    store.setAutoConnectAccounts({"u1", "u2"});
    model.forgetAutoConnect("u1");
    model.forgetAutoConnect("u3");
    EXPECT_EQ(store.autoConnectAccounts(), std::set<std::string>{"u2"});
}

TEST_F(SettingsModelTest, SectionsOpenTheirPages) {
    model.select(SettingsSection::Account);
    EXPECT_EQ(model.section(), SettingsSection::Account);
    model.select(SettingsSection::About);
    model.select(SettingsSection::Shortcuts);
    EXPECT_EQ(model.section(), SettingsSection::Account);
    EXPECT_EQ(opened, (std::vector<DesignFrame>{DesignFrame::M10, DesignFrame::M23, DesignFrame::M34}));

    EXPECT_EQ(model.highlightedSection(DesignFrame::M34), SettingsSection::Shortcuts);
    EXPECT_EQ(model.highlightedSection(std::nullopt), SettingsSection::Account);
    EXPECT_EQ(model.highlightedSection(DesignFrame::M23), SettingsSection::Account);
}

TEST_F(SettingsModelTest, ARefusedAutostartEntryToastsAndShowsWhatTheSystemHolds) {
    autostartEntry.refuse = true;
    autostartEntry.afterRefusal = AutostartEntryStatus::Enabled;
    model.setLaunchAtLogin(true);
    EXPECT_EQ(model.toast(), QStringLiteral("设置失败，请稍后重试"));
    EXPECT_EQ(model.autostartEntry(), AutostartEntryStatus::Enabled);
    EXPECT_TRUE(model.launchAtLoginOn());

    model.consumeToast();
    autostartEntry.refuse = false;
    model.setLaunchAtLogin(false);
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_FALSE(model.launchAtLoginOn());
    EXPECT_EQ(autostartEntry.calls, (std::vector<bool>{true, false}));
}

TEST_F(SettingsModelTest, AppearingRefreshesFromTheSystemTheStoreAndTheConsents) {
    model.setAccount("u1");
    autostartEntry.current = AutostartEntryStatus::Enabled;
    store.setCloseWindowBehavior(CloseWindowBehavior::Quit);
    store.setAutoConnectAccounts({"u1"});
    world.account = "u1";
    world.store.perAccount["u1"] = {DataSharingConsent::Voice};
    notifications.answer = NotificationAuthorization::Denied;
    EXPECT_EQ(model.notification(), std::nullopt);

    test::runTask(model.appear());
    EXPECT_EQ(model.autostartEntry(), AutostartEntryStatus::Enabled);
    EXPECT_EQ(model.closeWindowBehavior(), CloseWindowBehavior::Quit);
    EXPECT_TRUE(model.autoConnectStored());
    EXPECT_EQ(model.notification(), NotificationAuthorization::Denied);
    EXPECT_TRUE(center.isGranted(DataSharingConsent::Voice));
}

TEST(SettingsModelCloseHint, ShowsOncePerUserAcrossLaunches) {
    InMemoryKeyValueStore values;
    test::ConsentCenterFakeWorld world;
    DataSharingConsentCenter center(world.store, world.report(), world.source(), world.reportForAccount());
    SettingsModelTestAutostartEntry autostartEntry;
    SettingsModelTestNotifications notifications;
    {
        KeyValueSettingsStore store(values);
        SettingsModel model(store, autostartEntry, notifications, center);
        model.setCloseWindowBehavior(CloseWindowBehavior::Quit);
        EXPECT_FALSE(model.markCloseHintShownIfNeeded());
        EXPECT_FALSE(store.closeHintShown());
        model.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
        EXPECT_TRUE(model.markCloseHintShownIfNeeded());
        EXPECT_FALSE(model.markCloseHintShownIfNeeded());
    }
    KeyValueSettingsStore store(values);
    SettingsModel model(store, autostartEntry, notifications, center);
    EXPECT_EQ(model.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar);
    EXPECT_FALSE(model.markCloseHintShownIfNeeded());
}

// A settings file that cannot be written (a link in its place): the choices
// hold for the run, the close hint is asked once, and the page is told.
TEST(SettingsModelCloseHint, AnUnsavableStoreStillAsksOncePerRunAndSaysSo) {
    InMemoryKeyValueStore values;
    test::ConsentCenterFakeWorld world;
    DataSharingConsentCenter center(world.store, world.report(), world.source(), world.reportForAccount());
    SettingsModelTestAutostartEntry autostartEntry;
    SettingsModelTestNotifications notifications;
    KeyValueSettingsStore store(values);
    SettingsModel model(store, autostartEntry, notifications, center);
    EXPECT_FALSE(model.choicesUnsaved());
    values.setFailWrites(true);
    EXPECT_TRUE(model.markCloseHintShownIfNeeded());
    EXPECT_TRUE(model.choicesUnsaved()) << "the refused write is said on the page";
    EXPECT_FALSE(model.markCloseHintShownIfNeeded()) << "asked once per run, not at every close";
    model.setCloseWindowBehavior(CloseWindowBehavior::Quit);
    EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::Quit) << "the choice sticks for the run";
    EXPECT_EQ(values.string(KeyValueSettingsStore::closeWindowBehaviorKey), std::nullopt);
}

// Without a tray closing quits, whatever the stored choice; a tray that comes
// back brings the choice back.
TEST_F(SettingsModelTest, WithoutATrayClosingQuitsWhateverTheChoice) {
    EXPECT_TRUE(model.trayShown());
    EXPECT_EQ(model.closingWillDo(), CloseWindowBehavior::KeepInMenuBar);
    int changes = 0;
    QObject::connect(&model, &SettingsModel::changed, [&] { ++changes; });
    model.setTrayShown(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.closingWillDo(), CloseWindowBehavior::Quit);
    EXPECT_EQ(model.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar) << "the choice itself stays";
    EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar);
    model.setTrayShown(false);
    EXPECT_EQ(changes, 1);
    model.setTrayShown(true);
    EXPECT_EQ(model.closingWillDo(), CloseWindowBehavior::KeepInMenuBar);
}

// "打开系统设置" answers when no settings program starts.
TEST_F(SettingsModelTest, NotificationSettingsThatDoNotOpenToastWhereToLook) {
    model.openNotificationSettings();
    EXPECT_EQ(notifications.opened, 1);
    EXPECT_EQ(model.toast(), std::nullopt);
    notifications.opens = false;
    model.openNotificationSettings();
    EXPECT_EQ(notifications.opened, 2);
    EXPECT_EQ(model.toast(),
              QStringLiteral("未找到系统的通知设置，请在桌面环境的设置中允许 Qiv 浏览器发送通知"));
}

TEST(SettingsConnectionSnapshot, StatusTextsFollowTheScope) {
    struct Case {
        bool connected;
        SettingsProtectionScope scope;
        const char* realIP;
        const char* dns;
    };
    const Case cases[] = {
        {false, SettingsProtectionScope::Global, "连接后生效", "连接后生效"},
        {true, SettingsProtectionScope::Global, "已生效", "已生效"},
        {true, SettingsProtectionScope::Rule, "海外网站已生效", "已生效"},
        {true, SettingsProtectionScope::InboundCN, "国内服务已生效", "国内服务已生效"},
    };
    for (const Case& c : cases) {
        const SettingsConnectionSnapshot snapshot{.connected = c.connected, .scope = c.scope, .authorized = true};
        EXPECT_EQ(snapshot.hideRealIPStatus(), QString::fromUtf8(c.realIP));
        EXPECT_EQ(snapshot.dnsStatus(), QString::fromUtf8(c.dns));
    }
}

}  // namespace
}  // namespace qiv
