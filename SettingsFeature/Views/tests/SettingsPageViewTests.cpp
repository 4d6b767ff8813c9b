#include "DesignKit/Tokens/QivColors.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "SettingsFeature/Store/KeyValueSettingsStore.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsEntryRow.h"
#include "SettingsFeature/Views/Kit/SettingsGroupCard.h"
#include "SettingsFeature/Views/Kit/SettingsRow.h"
#include "SettingsFeature/Views/Kit/SettingsSelect.h"
#include "SettingsFeature/Views/Kit/SettingsToggle.h"
#include "SettingsFeature/Views/Kit/StatusText.h"
#include "SettingsFeature/Views/Page/SettingsNavView.h"
#include "SettingsFeature/Views/Page/SettingsPageView.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qiv {
namespace {

void settingsPageSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The page over a feature on fakes, signed in as "a", in a real window.
class SettingsPageViewTest : public ::testing::Test {
protected:
    SettingsPageViewTest() {
        feature = world.make();
        feature->setOpenFrame([this](DesignFrame frame) { opened.push_back(frame); });
        feature->accountChanged("a", false);
        settingsPageSettle();
    }

    std::unique_ptr<SettingsPageView> page(DesignFrame frame, SettingsPageView::HotkeyColumn hotkeys = {}) {
        auto view =
            std::make_unique<SettingsPageView>(feature->settings(), feature->consents(), frame, std::move(hotkeys));
        view->resize(980, 700);
        return view;
    }

    template <class T>
    static T* named(QWidget& view, const char* name) {
        return view.findChild<T*>(QString::fromLatin1(name));
    }

    static std::vector<QString> cardTitles(const SettingsPageView& view) {
        std::vector<QString> titles;
        for (auto* card : view.cards()->findChildren<SettingsGroupCard*>()) titles.push_back(card->title());
        return titles;
    }

    test::SettingsFeatureFakeWorld world;
    std::unique_ptr<SettingsFeature> feature;
    std::vector<DesignFrame> opened;
};

TEST_F(SettingsPageViewTest, ConnectionSectionFollowsTheModels) {
    world.autostartEntry.current = AutostartEntryStatus::Enabled;
    auto view = page(DesignFrame::M10);
    showAndGrab(*view, QStringLiteral("settings-page-connection"));
    settingsPageSettle();
    EXPECT_EQ(view->section(), SettingsSection::Connection);
    EXPECT_TRUE(view->nav().entry(SettingsSection::Connection)->isSelected());
    EXPECT_EQ(cardTitles(*view), (std::vector<QString>{"连接", "隐私与安全", "窗口与通用"}));
    EXPECT_EQ(world.notifications.reads, 1) << "appear() ran when the page came on screen";

    auto* launch = named<SettingsToggle>(*view, "launchAtLogin");
    ASSERT_TRUE(launch);
    EXPECT_TRUE(launch->isChecked());
    auto* launchRow = qobject_cast<SettingsRow*>(launch->parentWidget()->parentWidget());
    ASSERT_NE(launchRow, nullptr);
    // The switch is the row's only control: an autostart entry needs no one's approval.
    EXPECT_TRUE(launchRow->findChildren<SettingsButton*>().isEmpty());
    EXPECT_EQ(launchRow->subtitle(), QStringLiteral("登录系统后自动打开 Qiv 浏览器"));
    QTest::mouseClick(launch, Qt::LeftButton, {}, launch->track().center().toPoint());
    EXPECT_EQ(world.autostartEntry.calls, std::vector<bool>{false});
    EXPECT_FALSE(launch->isChecked());
    EXPECT_EQ(launchRow->subtitle(), SettingsStrings::launchAtLoginSubtitle());

    // Stored on but not available: off and locked, until the VPN is authorized.
    world.store.setAutoConnectAccounts({"a"});
    feature->settings().setAccount("a");
    auto* autoConnect = named<SettingsToggle>(*view, "autoConnect");
    EXPECT_FALSE(autoConnect->isChecked());
    EXPECT_FALSE(autoConnect->isEnabled());
    auto* hideIP = named<StatusText>(*view, "hideRealIPStatus");
    EXPECT_EQ(hideIP->text(), QStringLiteral("连接后生效"));
    EXPECT_EQ(hideIP->token(), QivColors::Text::tertiary);
    feature->settings().setConnection({.connected = true, .scope = SettingsProtectionScope::Global, .authorized = true});
    EXPECT_TRUE(autoConnect->isChecked());
    EXPECT_TRUE(autoConnect->isEnabled());
    EXPECT_EQ(hideIP->text(), feature->settings().connection().hideRealIPStatus());
    EXPECT_EQ(hideIP->token(), QivColors::Text::success);
    showAndGrab(*view, QStringLiteral("settings-page-connection-connected"));

    auto* select = named<SettingsSelect>(*view, "closeWindowBehavior");
    EXPECT_EQ(select->parentWidget()->height(), 58) << "the close-window row";
    EXPECT_EQ(autoConnect->parentWidget()->height(), 64);
    EXPECT_EQ(select->shownTitle(), QStringLiteral("保留在系统托盘"));
    feature->settings().setCloseWindowBehavior(CloseWindowBehavior::Quit);
    EXPECT_EQ(select->shownTitle(), QStringLiteral("退出应用"));
}

TEST_F(SettingsPageViewTest, BrowserSectionSwitchesAskTheConsentCentre) {
    feature->settings().select(SettingsSection::Browser);
    auto view = page(DesignFrame::M10);
    showAndGrab(*view, QStringLiteral("settings-page-browser"));
    settingsPageSettle();
    EXPECT_TRUE(view->nav().entry(SettingsSection::Browser)->isSelected());
    EXPECT_EQ(cardTitles(*view), (std::vector<QString>{"隐私与数据共享", "浏览数据"}));
    EXPECT_NE(named<QWidget>(*view, "dataSharingFootnote"), nullptr);

    auto* ai = named<SettingsToggle>(*view, "dataSharing_ai");
    ASSERT_NE(ai, nullptr);
    QTest::mouseClick(ai, Qt::LeftButton, {}, ai->track().center().toPoint());
    settingsPageSettle();
    EXPECT_EQ(feature->consents().pendingRequest(), DataSharingConsent::AI);
    EXPECT_FALSE(ai->isChecked()) << "on only once granted";
    feature->consents().answer(true);
    settingsPageSettle();
    EXPECT_TRUE(ai->isChecked());
    QTest::mouseClick(ai, Qt::LeftButton, {}, ai->track().center().toPoint());
    settingsPageSettle();
    EXPECT_FALSE(ai->isChecked()) << "off revokes at once";
    EXPECT_EQ(feature->settings().toast(), QStringLiteral("已关闭"));

    int cleared = 0;
    feature->settings().setClearBrowsingData([&] { ++cleared; });
    QTest::mouseClick(named<SettingsButton>(*view, "clearBrowsingData"), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
    feature->settings().setClearBrowsingDataAvailable([] { return false; });
    feature->settings().showToast(QStringLiteral("刷新"));
    EXPECT_EQ(cardTitles(*view), (std::vector<QString>{"隐私与数据共享"}));
}

TEST_F(SettingsPageViewTest, GeneralAndAccountSectionsOpenTheirPages) {
    feature->settings().select(SettingsSection::General);
    opened.clear();
    auto view = page(DesignFrame::M10);
    world.notifications.answer = NotificationAuthorization::Denied;
    auto* status = named<StatusText>(*view, "notificationStatus");
    EXPECT_FALSE(status->isVisibleTo(view.get())) << "unknown until read";
    showAndGrab(*view, QStringLiteral("settings-page-general"));
    settingsPageSettle();
    EXPECT_EQ(cardTitles(*view), (std::vector<QString>{"通知", "消息与帮助", "系统托盘"}));
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("未开启"));
    QTest::mouseClick(named<SettingsButton>(*view, "notificationSettings"), Qt::LeftButton);
    EXPECT_EQ(world.notifications.opened, 1);

    auto* messages = named<SettingsEntryRow>(*view, "messagesEntry");
    EXPECT_EQ(messages->accessibleName(), QStringLiteral("消息，最新公告与活动资讯"));
    // The blank middle of the row opens it too.
    QTest::mouseClick(messages, Qt::LeftButton, {}, QPoint(messages->width() / 2, messages->height() / 2));
    QTest::mouseClick(named<SettingsEntryRow>(*view, "supportEntry"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<DesignFrame>{DesignFrame::M15, DesignFrame::M16}));

    QTest::mouseClick(view->nav().entry(SettingsSection::Account), Qt::LeftButton);
    EXPECT_EQ(view->section(), SettingsSection::Account);
    showAndGrab(*view, QStringLiteral("settings-page-account"));
    opened.clear();
    QTest::mouseClick(named<SettingsEntryRow>(*view, "accountSecurityEntry"), Qt::LeftButton);
    QTest::mouseClick(named<SettingsEntryRow>(*view, "devicesEntry"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<DesignFrame>{DesignFrame::M29, DesignFrame::M28}));
}

// While no tray shows the application's item, closing quits: the close
// choice, its subtitle and the tray card say so before the user closes, and
// go back to the choice live once a tray host appears.
TEST_F(SettingsPageViewTest, WithoutATrayThePageSaysClosingQuits) {
    SettingsModel& settings = feature->settings();
    settings.setTrayShown(false);
    auto view = page(DesignFrame::M10);
    showAndGrab(*view, QStringLiteral("settings-page-connection-no-tray"));
    settingsPageSettle();
    auto* select = named<SettingsSelect>(*view, "closeWindowBehavior");
    auto* closeRow = qobject_cast<SettingsRow*>(select->parentWidget());
    ASSERT_NE(closeRow, nullptr);
    EXPECT_EQ(select->shownTitle(), QStringLiteral("退出应用"));
    EXPECT_FALSE(select->isEnabled());
    EXPECT_EQ(closeRow->subtitle(), QStringLiteral("未检测到系统托盘，关闭窗口将退出应用，VPN 连接随之断开"));
    EXPECT_TRUE(closeRow->subtitleLabel()->isVisible());
    EXPECT_EQ(settings.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar) << "the choice is kept";

    settings.setTrayShown(true);
    showAndGrab(*view, QStringLiteral("settings-page-connection-tray-came"));
    EXPECT_EQ(select->shownTitle(), QStringLiteral("保留在系统托盘"));
    EXPECT_TRUE(select->isEnabled());
    EXPECT_FALSE(closeRow->subtitleLabel()->isVisible());

    settings.setTrayShown(false);
    QTest::mouseClick(view->nav().entry(SettingsSection::General), Qt::LeftButton);
    showAndGrab(*view, QStringLiteral("settings-page-general-no-tray"));
    auto* tray = named<SettingsRow>(*view, "trayInfo");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->title(), QStringLiteral("未检测到系统托盘"));
    EXPECT_EQ(tray->subtitle(),
              QStringLiteral("关闭主窗口将退出 Qiv 浏览器并断开 VPN；桌面提供系统托盘后即常驻托盘"));
    settings.setTrayShown(true);
    EXPECT_EQ(tray->title(), QStringLiteral("Qiv 浏览器常驻系统托盘"));
    EXPECT_EQ(tray->subtitle(), SettingsStrings::menuBarInfoSubtitle());

    // "打开系统设置" with no settings program to start answers with where to look.
    world.notifications.opens = false;
    QTest::mouseClick(named<SettingsButton>(*view, "notificationSettings"), Qt::LeftButton);
    EXPECT_EQ(settings.toast(), SettingsStrings::notificationSettingsUnavailable());
}

// A settings file that refuses every write: one notice on the page, from the
// first refused write on (or from the start when known), above the cards.
TEST_F(SettingsPageViewTest, UnsavableSettingsAreSaidOnceOnThePage) {
    InMemoryKeyValueStore values;
    KeyValueSettingsStore store(values);
    SettingsModel model(store, world.autostartEntry, world.notifications, feature->consents());
    auto view = std::make_unique<SettingsPageView>(model, feature->consents(), DesignFrame::M10);
    view->resize(980, 700);
    showAndGrab(*view, QStringLiteral("settings-page-saved"));
    settingsPageSettle();
    EXPECT_EQ(named<QWidget>(*view, "choicesUnsavedNotice"), nullptr);
    values.setFailWrites(true);
    model.setCloseWindowBehavior(CloseWindowBehavior::Quit);
    settingsPageSettle();
    showAndGrab(*view, QStringLiteral("settings-page-unsaved-notice"));
    auto* notice = view->cards()->findChild<SettingsGroupCard*>(QStringLiteral("choicesUnsavedNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->title(), QStringLiteral("设置无法保存"));
    EXPECT_EQ(view->cards()->findChildren<SettingsGroupCard*>().front(), notice) << "above the cards";
    bool said = false;
    for (QLabel* label : notice->findChildren<QLabel*>()) {
        said = said || label->text() == QStringLiteral("无法写入设置文件（它或所在文件夹可能是符号链接），更改仅在本次运行中有效（「登录时打开」除外）");
    }
    EXPECT_TRUE(said);
    EXPECT_EQ(named<SettingsSelect>(*view->cards(), "closeWindowBehavior")->shownTitle(), QStringLiteral("退出应用"))
        << "the run keeps the choice";
    model.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
    settingsPageSettle();
    EXPECT_EQ(view->cards()->findChildren<SettingsGroupCard*>(QStringLiteral("choicesUnsavedNotice")).size(), 1)
        << "said once, not at every change";
}

// Said with the notice's one line, wherever it shows.
bool settingsNoticeSays(QWidget& notice, const QString& text) {
    for (QLabel* label : notice.findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

// A settings file that is a link to a file of the user's (as dotfile managers
// lay it out): its choices are read, every page where choices change says
// that changes last for this run only, and the linked file stays as it was.
TEST_F(SettingsPageViewTest, ALinkedSettingsFileIsReadAndSaidOnEveryPageThatChangesChoices) {
    namespace fs = std::filesystem;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path base(root.path().toStdString());
    fs::create_directories(base / "dotfiles");
    fs::create_directories(base / "config");
    const fs::path target = base / "dotfiles" / "settings.ini";
    const std::string original = "[General]\nsettings.closeWindowBehavior=quit\n";
    std::ofstream(target, std::ios::binary) << original;
    const auto modified = fs::last_write_time(target);
    fs::create_symlink(target, base / "config" / "settings.ini");

    QSettingsKeyValueStore values(QString::fromStdString((base / "config" / "settings.ini").string()));
    KeyValueSettingsStore store(values);
    SettingsModel model(store, world.autostartEntry, world.notifications, feature->consents());
    EXPECT_EQ(model.closeWindowBehavior(), CloseWindowBehavior::Quit) << "the linked file's choice is read";
    const QString said = QStringLiteral(
        "设置文件是符号链接：已读取其中的设置，但不会写入，更改仅在本次运行中有效（「登录时打开」除外）");

    for (const SettingsSection section :
         {SettingsSection::Connection, SettingsSection::Browser, SettingsSection::General, SettingsSection::Account}) {
        SCOPED_TRACE(int(section));
        model.select(section);
        SettingsPageView view(model, feature->consents(), DesignFrame::M10);
        view.resize(980, 700);
        showAndGrab(view, QStringLiteral("settings-page-linked-%1").arg(int(section)));
        settingsPageSettle();
        auto* notice = view.cards()->findChild<SettingsGroupCard*>(QStringLiteral("choicesUnsavedNotice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(view.cards()->findChildren<SettingsGroupCard*>().front(), notice) << "above the cards";
        EXPECT_TRUE(settingsNoticeSays(*notice, said));
        if (section == SettingsSection::Connection) {
            auto* select = named<SettingsSelect>(*view.cards(), "closeWindowBehavior");
            ASSERT_NE(select, nullptr);
            EXPECT_EQ(select->shownTitle(), QStringLiteral("退出应用"));
            model.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
            settingsPageSettle();
            EXPECT_EQ(named<SettingsSelect>(*view.cards(), "closeWindowBehavior")->shownTitle(),
                      QStringLiteral("保留在系统托盘"))
                << "the run keeps the change";
        }
    }

    // The hotkey page: the notice above the hotkey column.
    SettingsPageView hotkeys(model, feature->consents(), DesignFrame::M34, [] {
        auto* column = new QLabel(QStringLiteral("hotkeys"));
        column->setObjectName(QStringLiteral("hotkeyColumn"));
        return column;
    });
    hotkeys.resize(980, 700);
    showAndGrab(hotkeys, QStringLiteral("settings-page-linked-hotkeys"));
    auto* notice = hotkeys.findChild<SettingsGroupCard*>(QStringLiteral("choicesUnsavedNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(settingsNoticeSays(*notice, said));
    auto* column = hotkeys.findChild<QLabel*>(QStringLiteral("hotkeyColumn"));
    ASSERT_NE(column, nullptr);
    EXPECT_LE(notice->mapTo(&hotkeys, QPoint(0, notice->height())).y(), column->mapTo(&hotkeys, QPoint(0, 0)).y());

    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original) << "the link's target is untouched";
    EXPECT_EQ(fs::last_write_time(target), modified);
    EXPECT_TRUE(fs::is_symlink(base / "config" / "settings.ini"));
}

// On the hotkey page a write refused later brings the notice without
// building the hotkey column again.
TEST_F(SettingsPageViewTest, TheHotkeyPageSaysALaterRefusedWriteAboveItsColumn) {
    InMemoryKeyValueStore values;
    KeyValueSettingsStore store(values);
    SettingsModel model(store, world.autostartEntry, world.notifications, feature->consents());
    int built = 0;
    SettingsPageView view(model, feature->consents(), DesignFrame::M34, [&built] {
        ++built;
        return new QLabel(QStringLiteral("hotkeys"));
    });
    view.resize(980, 700);
    showAndGrab(view, QStringLiteral("settings-page-hotkeys-saved"));
    EXPECT_EQ(view.findChild<SettingsGroupCard*>(QStringLiteral("choicesUnsavedNotice")), nullptr);
    values.setFailWrites(true);
    model.setCloseWindowBehavior(CloseWindowBehavior::Quit);
    settingsPageSettle();
    showAndGrab(view, QStringLiteral("settings-page-hotkeys-unsaved"));
    auto* notice = view.findChild<SettingsGroupCard*>(QStringLiteral("choicesUnsavedNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(settingsNoticeSays(*notice, SettingsStrings::choicesUnsavedSubtitle()));
    EXPECT_EQ(built, 1);
    model.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
    settingsPageSettle();
    EXPECT_EQ(view.findChildren<SettingsGroupCard*>(QStringLiteral("choicesUnsavedNotice")).size(), 1);
}

// Shortcuts and about open their own pages and keep the section; "M34" shows
// the hotkey column in place of the cards.
TEST_F(SettingsPageViewTest, NavigationAndTheHotkeyFrame) {
    feature->settings().select(SettingsSection::Browser);
    opened.clear();
    auto view = page(DesignFrame::M10);
    showAndGrab(*view, QStringLiteral("settings-page-nav"));
    QTest::mouseClick(view->nav().entry(SettingsSection::About), Qt::LeftButton);
    QTest::mouseClick(view->nav().entry(SettingsSection::Shortcuts), Qt::LeftButton);
    QTest::mouseClick(view->nav().entry(SettingsSection::General), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<DesignFrame>{DesignFrame::M23, DesignFrame::M34, DesignFrame::M10}));
    EXPECT_EQ(feature->settings().section(), SettingsSection::General);
    EXPECT_EQ(view->nav().width(), 200);
    EXPECT_EQ(view->nav().entry(SettingsSection::General)->height(), 40);

    // The hotkey column is the one it is given, placed directly.
    auto hotkeys = page(DesignFrame::M34, [] {
        auto* column = new QWidget;
        column->setObjectName(QStringLiteral("givenHotkeyColumn"));
        column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        return column;
    });
    showAndGrab(*hotkeys, QStringLiteral("settings-page-hotkeys-column"));
    EXPECT_TRUE(hotkeys->nav().entry(SettingsSection::Shortcuts)->isSelected());
    auto* column = named<QWidget>(*hotkeys->column(), "givenHotkeyColumn");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->mapTo(hotkeys.get(), QPoint(0, 0)).x() - hotkeys->nav().geometry().right() - 1, 20)
        << "the cards' distance";
    EXPECT_EQ(hotkeys->cards(), nullptr) << "no scroll view of cards";

    // The hotkey card lines up with the cards of the other sections, on both sides.
    auto cardsPage = page(DesignFrame::M10);
    showAndGrab(*cardsPage, QStringLiteral("settings-page-cards-edges"));
    auto* firstCard = cardsPage->cards()->findChild<SettingsGroupCard*>();
    ASSERT_NE(firstCard, nullptr);
    const QRect cardEdges(firstCard->mapTo(cardsPage.get(), QPoint(0, 0)), firstCard->size());
    const QRect hotkeyEdges(column->mapTo(hotkeys.get(), QPoint(0, 0)), column->size());
    EXPECT_EQ(hotkeyEdges.left(), cardEdges.left());
    EXPECT_EQ(hotkeyEdges.right(), cardEdges.right());
}

}  // namespace
}  // namespace qiv
