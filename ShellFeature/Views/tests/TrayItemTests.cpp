#include "ShellFeature/Views/Tray/TrayItem.h"

#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/System/TrayHostProbe.h"
#include "ShellFeature/Views/Tray/TrayPanelRow.h"
#include "ShellFeature/Views/Tray/TrayPanelView.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Eventually.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QCursor>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSystemTrayIcon>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Content = TrayPanelView::Content;

// Counts how often the panel's values are read; each read says a new status text.
struct Values {
    int reads = 0;
    Content next() {
        ++reads;
        TrayConnectionSummary summary = TrayConnectionSummary::placeholder(TrayStatus::Connected);
        summary.statusText = QStringLiteral("已连接 · %1").arg(reads);
        return Content::make(TrayStatus::Connected, summary, std::nullopt);
    }
};

class TrayItemTest : public ::testing::Test {
protected:
    std::unique_ptr<TrayItem> makeItem(std::function<bool()> hostExists, Sleeper& sleeper) {
        return std::make_unique<TrayItem>(
            TrayPanelActions::none(), [this] { return values.next(); },
            TrayItem::Options{std::move(hostExists), &sleeper});
    }

    test::ManualClock clock;
    Values values;
};

TEST_F(TrayItemTest, TheIconWaitsForATrayHost) {
    bool host = false;
    auto item = makeItem([&] { return host; }, clock);
    item->start();
    QCoreApplication::processEvents();
    clock.advance(500ms);
    EXPECT_EQ(item->trayIcon(), nullptr);
    host = true;
    clock.advance(250ms);
    ASSERT_NE(item->trayIcon(), nullptr);
    EXPECT_TRUE(item->trayIcon()->isVisible());
}

TEST_F(TrayItemTest, WithoutAHostTheIconIsMadeAfterTheTimeOutAndNoTrayIsReported) {
    auto item = makeItem([] { return false; }, clock);
    QSignalSpy decided(item.get(), &TrayItem::trayDecided);
    item->start();
    QCoreApplication::processEvents();
    clock.advance(4750ms);
    EXPECT_EQ(item->trayIcon(), nullptr);
    clock.advance(250ms);
    ASSERT_NE(item->trayIcon(), nullptr);
    ASSERT_EQ(decided.size(), 1);
    EXPECT_FALSE(decided.front().front().toBool());
    EXPECT_FALSE(item->hasTray());
}

// A tray host that starts after the icon was made (Qt docks the icon in it),
// or one that goes: the item follows it, so closing the window does too.
TEST_F(TrayItemTest, ATrayThatComesOrGoesLaterIsFollowed) {
    bool tray = false;
    auto item = std::make_unique<TrayItem>(
        TrayPanelActions::none(), [this] { return values.next(); },
        TrayItem::Options{
            .hostExists = [] { return false; }, .sleeper = &clock, .trayAvailable = [&] { return tray; }});
    QSignalSpy changed(item.get(), &TrayItem::trayChanged);
    item->start();
    QCoreApplication::processEvents();
    clock.advance(5s);
    ASSERT_NE(item->trayIcon(), nullptr);
    EXPECT_FALSE(item->hasTray());
    clock.advance(TrayItem::Options{}.recheck);
    EXPECT_EQ(changed.size(), 0) << "nothing changed";
    tray = true;
    clock.advance(TrayItem::Options{}.recheck);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed.back().front().toBool());
    EXPECT_TRUE(item->hasTray());
    tray = false;
    clock.advance(TrayItem::Options{}.recheck);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_FALSE(changed.back().front().toBool());
    EXPECT_FALSE(item->hasTray());
    item.reset();
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "the watch ends with the item";
}

TEST_F(TrayItemTest, TheOpenPanelIsReadAgainEverySecondAndAHiddenOneIsNot) {
    auto item = makeItem([] { return false; }, clock);
    item->openPanel();
    ASSERT_NE(item->panel(), nullptr);
    EXPECT_TRUE(item->panel()->isVisible());
    EXPECT_EQ(item->panel()->windowFlags() & Qt::Popup, Qt::Popup);
    EXPECT_EQ(values.reads, 1);
    QCoreApplication::processEvents();
    clock.advance(1s);
    EXPECT_EQ(values.reads, 2);
    EXPECT_EQ(item->panel()->statusLabel()->text(), QStringLiteral("已连接 · 2"));
    item->panel()->hide();
    clock.advance(3s);
    EXPECT_EQ(values.reads, 2);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

// Every row and the node button close the panel before their action runs,
// whatever the main window's state; the connection switch leaves it open to
// show what it started.
TEST_F(TrayItemTest, ARowOrTheNodeButtonClosesThePanel) {
    std::vector<std::string> done;
    bool panelShownDuringAction = true;
    TrayItem* current = nullptr;
    const auto note = [&](std::string what) {
        panelShownDuringAction = current->panel() && current->panel()->isVisible();
        done.push_back(std::move(what));
    };
    TrayPanelActions actions{[&] { note("show"); }, [&](DesignFrame page) { note(std::string(toWire(page))); },
                             [&] { note("newTab"); }, [&] { note("quit"); }, [&] { note("toggle"); }};
    const auto content = [] {
        TrayConnectionSummary summary = TrayConnectionSummary::placeholder(TrayStatus::Connected);
        summary.isOn = true;
        summary.isToggleEnabled = true;  // wired, as in the application
        return Content::make(TrayStatus::Connected, summary, std::nullopt);
    };
    auto item = std::make_unique<TrayItem>(actions, content, TrayItem::Options{[] { return false; }, &clock});
    current = item.get();
    // The main window is shown and active, as when the panel stayed over it.
    QWidget window;
    window.resize(640, 400);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);

    item->openPanel();
    const std::size_t rows = item->panel()->rows().size();
    ASSERT_EQ(rows, 6u);
    const struct {
        const char* name;
        std::function<QAbstractButton*(TrayPanelView&)> control;
        const char* action;
        bool closes;
    } cases[] = {
        {"显示主窗口", [](TrayPanelView& p) { return p.rows()[0]; }, "show", true},
        {"新标签页", [](TrayPanelView& p) { return p.rows()[1]; }, "newTab", true},
        {"网络测速", [](TrayPanelView& p) { return p.rows()[2]; }, "M31", true},
        {"联系客服", [](TrayPanelView& p) { return p.rows()[3]; }, "M16", true},
        {"设置…", [](TrayPanelView& p) { return p.rows()[4]; }, "M10", true},
        {"退出", [](TrayPanelView& p) { return p.rows()[5]; }, "quit", true},
        {"更换节点", [](TrayPanelView& p) { return p.changeButton(); }, "M03", true},
        {"连接开关", [](TrayPanelView& p) { return p.connectionSwitch(); }, "toggle", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        done.clear();
        item->openPanel();
        ASSERT_TRUE(item->panel()->isVisible());
        QAbstractButton* control = c.control(*item->panel());
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isEnabled());
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_EQ(done, std::vector<std::string>{c.action});
        EXPECT_EQ(panelShownDuringAction, !c.closes);
        QCoreApplication::processEvents();
        EXPECT_EQ(item->panel() && item->panel()->isVisible(), !c.closes);
    }
}

TEST(TrayPanelPositionTest, ThePanelHangsUnderTheIconOrStandsAtThePointer) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(336, 400);
    struct Case {
        const char* name;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    } cases[] = {
        {"top bar", QRect(1000, 0, 24, 24), {5, 5}, {1011 - 168, 24}},
        {"bottom panel", QRect(1000, 1056, 24, 24), {5, 5}, {1011 - 168, 1056 - 400}},
        {"unknown geometry", QRect(), {700, 300}, {700, 300}},
        {"right edge", QRect(1900, 0, 20, 24), {5, 5}, {1920 - 336, 24}},
        {"pointer near the corner", QRect(), {1900, 1070}, {1920 - 336, 1080 - 400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrayItem::panelPosition(c.icon, c.pointer, panel, screen), c.expected) << c.name;
    }
}

// A real XEmbed tray on this test's own X server.
class TrayItemTrayerX11 : public ::testing::Test {
protected:
    void SetUp() override {
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty()) GTEST_SKIP() << "trayer is not installed (scripts/install-deps installs it)";
        tray.start(trayer, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                            "--SetDockType", "true"});
        ASSERT_TRUE(tray.waitForStarted(5000));
        QIV_ASSERT_EVENTUALLY(TrayHostProbe::xembedTrayOwned(), 5000);
    }
    void TearDown() override {
        tray.terminate();
        tray.waitForFinished(3000);
    }
    QProcess tray;
};

TEST_F(TrayItemTrayerX11, TheIconAppearsInTheTrayAndAClickOpensThePanelUnderIt) {
    TimerSleeper sleeper;
    Values values;
    TrayItem item(
        TrayPanelActions::none(), [&] { return values.next(); }, TrayItem::Options{TrayHostProbe::any, &sleeper});
    QSignalSpy decided(&item, &TrayItem::trayDecided);
    item.start();
    ASSERT_TRUE(decided.wait(3000));
    EXPECT_TRUE(decided.front().front().toBool());
    EXPECT_TRUE(item.hasTray());
    // The tray embeds the icon first at its own top left corner and moves it
    // into its strip a moment later: the click waits for the icon's place in
    // the strip (at the top right, 24 pixels high, as wide as its icons ask).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect strip(screen.right() - 63, screen.top(), 64, 24);
    QIV_ASSERT_EVENTUALLY(strip.contains(item.trayIcon()->geometry()), 5000);

    QWidget* embedded = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (QByteArray(top->metaObject()->className()).contains("SystemTrayIcon")) embedded = top;
    }
    ASSERT_NE(embedded, nullptr);
    QTest::mouseClick(embedded, Qt::LeftButton);
    QIV_ASSERT_EVENTUALLY(item.panel() && item.panel()->isVisible(), 3000);
    const QRect icon = item.trayIcon()->geometry();
    const QRect panel = item.panel()->frameGeometry();
    EXPECT_EQ(panel.top(), icon.bottom() + 1);
    // Centred under the icon, kept on the screen (trayer stands at its right edge).
    EXPECT_TRUE(panel.left() <= icon.center().x() && icon.center().x() <= panel.right());
    EXPECT_EQ(panel.topLeft(), TrayItem::panelPosition(icon, QCursor::pos(), panel.size(),
                                                       QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_FALSE(showAndGrab(*item.panel(), QStringLiteral("menubar-panel-trayer")).isNull());
}

}  // namespace
}  // namespace qiv
