#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivShrinkingLabel.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ItemModelCheck.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Speedtest/GaugeCard.h"
#include "VPNFeature/Views/Speedtest/HistoryCard.h"
#include "VPNFeature/Views/Speedtest/HistoryListView.h"
#include "VPNFeature/Views/Speedtest/ServerCard.h"
#include "VPNFeature/Views/Speedtest/SpeedButtonStyle.h"
#include "VPNFeature/Views/Speedtest/SpeedGauge.h"
#include "VPNFeature/Views/Speedtest/SpeedtestPageView.h"
#include "VPNFeature/Views/Speedtest/SpeedtestPromptOverlay.h"
#include "VPNFeature/tests/SpeedtestModelFixture.h"

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <set>

namespace qiv::test {
namespace {

using SpeedtestPageTestPhase = SpeedtestPhase;

SpeedtestHistoryEntry speedtestPageEntry(Date at, int index, std::optional<bool> viaVPN = true) {
    SpeedtestHistoryEntry entry;
    entry.at = at;
    entry.serverName = "东京 " + std::to_string(index);
    entry.countryCode = "JP";
    entry.downloadMbps = 80.0 + index;
    entry.uploadMbps = 10.0 + index;
    entry.lossPercent = 0;
    entry.viaVPN = viaVPN;
    return entry;
}

// A page in a window of its own, over the model of the rig.
struct SpeedtestPageTestWindow {
    QWidget window;
    SpeedtestPageView* page;

    SpeedtestPageTestWindow(SpeedtestModel& model, bool stacked, QSize size) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(12, 4, 12, 12);
        page = new SpeedtestPageView(model, stacked, &window);
        layout->addWidget(page);
        window.resize(size);
    }
};

struct SpeedtestPageViewTest : ::testing::Test, SpeedtestModelRig {
    SpeedtestModel& buildViaVPN() {
        SpeedtestModel& built = build();
        built.setContext([] {
            SpeedtestContext context;
            context.nodeId = "n1";
            context.routingMode = "rule";
            context.vpnPlace = QStringLiteral("日本 · 东京");
            context.viaVPN = true;
            return context;
        });
        return built;
    }
};

TEST_F(SpeedtestPageViewTest, HistoryCardEmptyOneAndTenScrolling) {
    const Date now = clock.now();
    store = std::make_shared<InMemorySpeedtestHistoryStore>(
        std::vector<SpeedtestHistoryEntry>{speedtestPageEntry(now - std::chrono::minutes(5), 1)});
    build();
    {
        HistoryCard card(*model);
        card.resize(320, 300);
        ASSERT_FALSE(showAndGrab(card, QStringLiteral("speedtest-history-empty")).isNull());
        EXPECT_TRUE(card.emptyLabel()->isVisible());
        EXPECT_EQ(card.emptyLabel()->text(), QStringLiteral("测速完成后，结果会保存在这台电脑上"));
        EXPECT_FALSE(card.clearButton()->isVisible());
        EXPECT_EQ(card.rows().rowCount(), 0);

        runTask(model->appear());
        settle();
        ASSERT_EQ(card.rows().rowCount(), 1);
        ASSERT_FALSE(showAndGrab(card, QStringLiteral("speedtest-history-one")).isNull());
        EXPECT_FALSE(card.emptyLabel()->isVisible());
        EXPECT_TRUE(card.clearButton()->isVisible());
        const QModelIndex first = card.rows().index(0);
        const SpeedtestHistoryRow* row = card.rows().historyRow(first);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->title, QStringLiteral("东京 1"));
        EXPECT_EQ(row->subtitle,
                  QStringLiteral("今天 23:55 · 经 VPN").replace(QStringLiteral("今天"), QStringLiteral("昨天")));
        EXPECT_EQ(row->values, QStringLiteral("↓81.0  ↑11.0"));
        EXPECT_EQ(card.rowsArea()->visualRect(first).height(), 52);
        EXPECT_EQ(card.rows().data(first, Qt::AccessibleTextRole).toString(),
                  row->title + QStringLiteral("，") + row->subtitle + QStringLiteral("，") + row->values);

        // "清空" asks for the confirmation.
        QTest::mouseClick(card.clearButton(), Qt::LeftButton);
        EXPECT_TRUE(state().isConfirmingClear);
        model->cancelClearHistory();
        model->disappear();
    }

    std::vector<SpeedtestHistoryEntry> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(speedtestPageEntry(now - std::chrono::hours(i + 1), i, std::nullopt));
    store = std::make_shared<InMemorySpeedtestHistoryStore>(ten);
    build();
    runTask(model->appear());
    settle();
    HistoryCard card(*model);
    card.resize(320, 330);
    ASSERT_FALSE(showAndGrab(card, QStringLiteral("speedtest-history-ten")).isNull());
    ASSERT_EQ(card.rows().rowCount(), 10);
    // The list scrolls inside the card; the header stays.
    EXPECT_TRUE(card.rowsArea()->verticalScrollBar()->isVisible());
    EXPECT_GT(card.rowsArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(card.rowsArea()->geometry().bottom(), card.height() - 18);
    const QPoint header = card.clearButton()->mapTo(&card, QPoint(0, 0));
    card.rowsArea()->verticalScrollBar()->setValue(card.rowsArea()->verticalScrollBar()->maximum());
    EXPECT_EQ(card.clearButton()->mapTo(&card, QPoint(0, 0)), header);
    // No connection known: no suffix.
    EXPECT_FALSE(card.rows().rows().front().row.subtitle.contains(QStringLiteral("VPN")));
    model->disappear();
}

TEST_F(SpeedtestPageViewTest, AFreshResultReadsJustNowAndAgesOnTheModelsClock) {
    buildViaVPN();
    SpeedtestPageTestWindow shown(*model, false, {1240, 800});
    ASSERT_FALSE(showAndGrab(shown.window, QStringLiteral("speedtest-page-idle")).isNull());
    settle();
    startTest();
    advance(7s);
    ASSERT_EQ(state().phase, SpeedtestPageTestPhase::Completed);
    HistoryCard* card = shown.page->historyCard();
    ASSERT_EQ(card->rows().rowCount(), 1);
    // The list's rows are checked as an item model while they age.
    test::ItemModelCheck check(const_cast<SpeedtestHistoryList&>(card->rows()));
    const QModelIndex line = card->rows().index(0);
    EXPECT_TRUE(card->rows().rows().front().row.subtitle.startsWith(QStringLiteral("刚刚")));
    // Aged with no change of the model: within 30 s after the first minute.
    const auto published = this->published.size();
    advance(60s, 1s);
    advance(30s, 1s);
    EXPECT_EQ(this->published.size(), published);
    EXPECT_TRUE(card->rows().rows().front().row.subtitle.startsWith(QStringLiteral("今天 00:0")))
        << card->rows().rows().front().row.subtitle.toStdString();
    EXPECT_EQ(card->rows().index(0), line) << "an aged line keeps its row";
    EXPECT_TRUE(check.faults().isEmpty()) << check.faults().join(u'\n').toStdString();
}

// A card in a window against the screen's right edge, as in a maximised
// window: the menu keeps to the screen with its margin, so its border and
// shadow are whole, and so does the chosen server's check.
TEST_F(SpeedtestPageViewTest, TheServerMenuStaysOnTheScreenBesideItsRightEdge) {
    buildViaVPN();
    repository->answers.push_back({1s, speedtestModelPlan(3)});
    ServerCard card(*model);
    card.resize(320, 154);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    card.move(screen.right() + 1 - card.width(), screen.top() + 120);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card, qiv::test::patienceMs));
    ASSERT_EQ(card.geometry().right(), screen.right());
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    advance(1s);
    ASSERT_NE(card.menu(), nullptr);
    ASSERT_EQ(card.menu()->entries().size(), 4u);
    QTest::mouseClick(card.menu()->entries()[2], Qt::LeftButton);
    settle();
    ASSERT_EQ(state().preferredServerId, std::optional<std::string>("b"));

    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    settle();
    ServerMenu* menu = card.menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    const QRect shown = menu->frameGeometry();
    const int margin = ServerMenu::screenMargin;
    EXPECT_TRUE(screen.marginsRemoved(QMargins(margin, margin, margin, margin)).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_EQ(shown.right(), screen.right() - margin) << "as far right as the screen and the margin let it";
    // Its right edge is drawn: the card's colour ends there, and the screen's
    // own background lies between it and the screen's edge.
    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    // A row below the card, whose colour is the menu's.
    ASSERT_GT(shown.bottom() - 2, card.frameGeometry().bottom());
    const QColor fill = QivColors::Background::card.color().toRgb();
    // The server draws the shown menu a moment later on a busy machine: grabbed until its column is painted.
    QImage edge;
    qreal ratio = 1;
    int row = 0;
    (void)QTest::qWaitFor(
        [&] {
            edge = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            ratio = edge.devicePixelRatio();
            row = int((shown.bottom() - 2 - origin.y()) * ratio);
            return !edge.isNull() && edge.pixelColor(int((shown.right() - origin.x()) * ratio), row).toRgb() == fill;
        },
        qiv::test::patienceMs);
    ASSERT_FALSE(edge.isNull());
    EXPECT_EQ(edge.pixelColor(int((shown.right() - origin.x()) * ratio), row).toRgb(), fill) << "the menu's last column";
    EXPECT_NE(edge.pixelColor(int((shown.right() + 1 - origin.x()) * ratio), row).toRgb(), fill)
        << "the column past the menu";
    // Still under the button.
    EXPECT_EQ(shown.top(), card.changeButton()->mapToGlobal(QPoint(0, card.changeButton()->height())).y());
    QAbstractButton* chosen = menu->entries()[2];
    ASSERT_TRUE(chosen->isChecked());
    const QRect entry(chosen->mapToGlobal(QPoint(0, 0)), chosen->size());
    EXPECT_TRUE(screen.contains(entry)) << "the chosen server's check mark is on the screen";
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/speedtest-server-menu-at-the-screen-edge.png")));
    menu->close();
    settle();
}

// Where the menu goes, for a 260 by 140 menu under a 60 by 30 button on a
// 1000 by 600 screen at (100, 50): 8 points from every edge of the screen.
TEST(SpeedtestServerMenuPlacement, CentredUnderTheButtonAndKeptOnTheScreenWithAMargin) {
    static_assert(ServerMenu::screenMargin == 8);
    const QRect available(100, 50, 1000, 600);
    const QSize menu(260, 140);
    struct Case {
        const char* name;
        QRect button;
        QPoint at;
    };
    const Case cases[] = {
        {"room everywhere", QRect(500, 100, 60, 30), QPoint(400, 130)},
        {"at the right edge", QRect(1040, 100, 60, 30), QPoint(832, 130)},
        {"within the margin on the right", QRect(935, 100, 60, 30), QPoint(832, 130)},
        {"clear of the margin on the right", QRect(930, 100, 60, 30), QPoint(830, 130)},
        {"at the left edge", QRect(100, 100, 60, 30), QPoint(108, 130)},
        {"no room below", QRect(500, 560, 60, 30), QPoint(400, 420)},
        {"below but for the margin", QRect(500, 480, 60, 30), QPoint(400, 340)},
        {"neither below nor above", QRect(500, 120, 60, 480), QPoint(400, 502)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServerMenu::placement(menu, c.button, available), c.at);
    }
    // A screen narrower than the menu keeps its left edge; one barely wider
    // centres it in what room there is.
    EXPECT_EQ(ServerMenu::placement(menu, QRect(0, 0, 60, 30), QRect(0, 0, 200, 600)), QPoint(0, 30));
    EXPECT_EQ(ServerMenu::placement(menu, QRect(200, 0, 60, 30), QRect(0, 0, 266, 600)), QPoint(3, 30));
}

TEST_F(SpeedtestPageViewTest, ServerCardAndItsMenuLoadingEmptyAndList) {
    repository->answers.push_back({2s, SpeedtestServerList{}});
    buildViaVPN();
    ServerCard card(*model);
    card.resize(320, 154);
    ASSERT_FALSE(showAndGrab(card, QStringLiteral("speedtest-server-card-automatic")).isNull());
    EXPECT_TRUE(card.showsAutomaticBadge());
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("自动选择测速服务器"));
    EXPECT_EQ(card.subtitleLabel()->text(), QStringLiteral("经 VPN · 日本 · 东京"));
    EXPECT_EQ(card.budgetLabel()->text(), QStringLiteral("测速最多消耗约 20 MB 流量 · 结果仅代表当前时段"));
    EXPECT_EQ(card.changeButton()->accessibleName(), QStringLiteral("更换测速服务器"));
    EXPECT_EQ(card.changeButton()->objectName(), QStringLiteral("speedtest.changeServer"));

    // Loading, then empty.
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(card.menu(), nullptr);
    EXPECT_TRUE(card.menu()->isVisible());
    ASSERT_NE(card.menu()->statusLine(), nullptr);
    EXPECT_EQ(card.menu()->statusLine()->text(), QStringLiteral("正在获取测速服务器…"));
    EXPECT_EQ(card.menu()->entries().size(), 1u);
    EXPECT_EQ(card.menu()->width(), 260);
    const QPoint under = card.changeButton()->mapToGlobal(QPoint(0, card.changeButton()->height()));
    EXPECT_EQ(card.menu()->geometry().top(), under.y());
    ASSERT_FALSE(showAndGrab(*card.menu(), QStringLiteral("speedtest-server-menu-loading")).isNull());
    EXPECT_EQ(repository->calls.size(), 1u);
    advance(2s);
    ASSERT_NE(card.menu(), nullptr);
    ASSERT_NE(card.menu()->statusLine(), nullptr);
    EXPECT_EQ(card.menu()->statusLine()->text(), QStringLiteral("暂时没有可选的测速服务器"));
    ASSERT_FALSE(showAndGrab(*card.menu(), QStringLiteral("speedtest-server-menu-empty")).isNull());
    card.menu()->close();
    settle();

    // Within the cooldown no request; after it the list.
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(repository->calls.size(), 1u);
    card.menu()->close();
    settle();
    advance(300s, 10s);
    repository->answers.push_back({1s, speedtestModelPlan(3)});
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    advance(1s);
    ASSERT_EQ(repository->calls.size(), 2u);
    ASSERT_NE(card.menu(), nullptr);
    EXPECT_EQ(card.menu()->statusLine(), nullptr);
    ASSERT_EQ(card.menu()->entries().size(), 4u);
    EXPECT_EQ(card.menu()->entries()[0]->text(), QStringLiteral("自动选择（延迟最低）"));
    EXPECT_TRUE(card.menu()->entries()[0]->isChecked());
    EXPECT_EQ(card.menu()->entries()[2]->text(), QStringLiteral("服务器 b"));
    ASSERT_FALSE(showAndGrab(*card.menu(), QStringLiteral("speedtest-server-menu-list")).isNull());

    // A choice tells the model and closes the menu; the card names it.
    QTest::mouseClick(card.menu()->entries()[2], Qt::LeftButton);
    settle();
    EXPECT_EQ(state().preferredServerId, std::optional<std::string>("b"));
    EXPECT_EQ(card.menu(), nullptr);
    EXPECT_FALSE(card.showsAutomaticBadge());
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("服务器 b"));
    ASSERT_FALSE(showAndGrab(card, QStringLiteral("speedtest-server-card-chosen")).isNull());
    // Options present: opening makes no request, and the choice is checked.
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(repository->calls.size(), 2u);
    ASSERT_NE(card.menu(), nullptr);
    EXPECT_FALSE(card.menu()->entries()[0]->isChecked());
    EXPECT_TRUE(card.menu()->entries()[2]->isChecked());
    QTest::mouseClick(card.menu()->entries()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(state().preferredServerId, std::nullopt);
    EXPECT_TRUE(card.showsAutomaticBadge());

    // While a test runs "更换" is off; a choice in a menu opened before the
    // test closes it and changes nothing.
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(card.menu(), nullptr);
    startTest();
    EXPECT_FALSE(card.changeButton()->isEnabled());
    ASSERT_NE(card.menu(), nullptr);
    QTest::mouseClick(card.menu()->entries()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(card.menu(), nullptr);
    EXPECT_EQ(state().preferredServerId, std::nullopt);
    model->cancel();
    settle();
    EXPECT_TRUE(card.changeButton()->isEnabled());
}

TEST_F(SpeedtestPageViewTest, LongNamesStayOnOneLineAndTheDataNoteShrinksBeforeItIsCut) {
    repository->answers.push_back({1s, speedtestModelPlan(1)});
    SpeedtestModel& built = build();
    built.setContext([] {
        SpeedtestContext context;
        context.viaVPN = true;
        context.vpnPlace = QStringLiteral("圣克鲁斯德特内里费与拉斯帕尔马斯之间的一座很长名字的港口城市");
        return context;
    });
    speedtestModelBegin(built.loadServerOptions());
    advance(1s);
    ASSERT_EQ(state().serverOptions.size(), 1u);
    ServerCard card(*model);
    card.resize(240, 154);
    ASSERT_FALSE(showAndGrab(card, QStringLiteral("speedtest-server-card-narrow")).isNull());
    EXPECT_EQ(card.subtitleLabel()->height(), card.subtitleLabel()->sizeHint().height());
    EXPECT_TRUE(card.subtitleLabel()->shownText().endsWith(QChar(0x2026)));
    const QivShrinkingLabel::Fit budget = card.budgetLabel()->shown();
    EXPECT_GE(budget.font.pixelSize(), 9);
    EXPECT_LT(budget.font.pixelSize(), 10);
    EXPECT_TRUE(budget.text.endsWith(QChar(0x2026))) << budget.text.toStdString();
    EXPECT_EQ(card.budgetLabel()->text(), QStringLiteral("测速最多消耗约 100 MB 流量 · 结果仅代表当前时段"));
}

TEST_F(SpeedtestPageViewTest, ThePageInEachPhaseSideBySideAndStacked) {
    buildViaVPN();
    SpeedtestPageTestWindow shown(*model, false, {1240, 800});
    shown.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window, qiv::test::patienceMs));
    settle();
    EXPECT_TRUE(shown.page->hasAppeared());
    EXPECT_TRUE(model->hasNetworkWatcher());
    SpeedtestPageView& page = *shown.page;

    // Side by side: the gauge card takes the rest beside a 320-wide column.
    const QRect gauge = page.gaugeCard()->geometry();
    const QRect server = page.serverCard()->geometry();
    const QRect history = page.historyCard()->geometry();
    EXPECT_EQ(server.width(), 320);
    EXPECT_EQ(server.height(), 154);
    EXPECT_EQ(server.left(), gauge.right() + 1 + 20);
    EXPECT_EQ(history.top(), server.bottom() + 1 + 16);
    EXPECT_EQ(history.bottom(), gauge.bottom());
    EXPECT_EQ(gauge.height(), page.height());

    const auto grab = [&](const char* name) {
        return showAndGrab(shown.window, QStringLiteral("speedtest-page-") + QString::fromUtf8(name));
    };
    ASSERT_FALSE(grab("idle-wide").isNull());
    EXPECT_EQ(page.gaugeCard()->button()->text(), QStringLiteral("开始测速"));

    // Each stage, by the clock.
    startTest();
    EXPECT_EQ(state().phase, SpeedtestPageTestPhase::Running);
    EXPECT_EQ(page.gaugeCard()->button()->text(), QStringLiteral("停止测速"));
    EXPECT_EQ(page.gaugeCard()->statusLabel()->text(), QStringLiteral("正在连接测速服务器…"));
    ASSERT_FALSE(grab("connecting").isNull());
    std::set<SpeedtestStage> seen;
    for (int i = 0; i < 160 && state().phase == SpeedtestPageTestPhase::Running; ++i) {
        const auto stage = state().progress ? std::optional(state().progress->stage) : std::nullopt;
        if (stage && !seen.contains(*stage)) {
            seen.insert(*stage);
            EXPECT_EQ(page.gaugeCard()->statusLabel()->text(), *state().message);
            EXPECT_EQ(page.gaugeCard()->gauge()->needle(), model->needleMbps());
            const char* names[] = {"connecting-report", "loss", "download", "upload", "completed-report"};
            ASSERT_FALSE(grab(names[int(*stage)]).isNull());
        }
        advance(50ms, 50ms);
    }
    EXPECT_TRUE(seen.contains(SpeedtestStage::Download));
    EXPECT_TRUE(seen.contains(SpeedtestStage::Upload));
    ASSERT_EQ(state().phase, SpeedtestPageTestPhase::Completed);
    EXPECT_EQ(page.gaugeCard()->statusLabel()->text(), QStringLiteral("测速完成 · 服务器 a"));
    EXPECT_EQ(page.gaugeCard()->button()->text(), QStringLiteral("重新测速"));
    EXPECT_EQ(page.serverCard()->titleLabel()->text(), QStringLiteral("服务器 a"));
    EXPECT_EQ(page.historyCard()->rows().rowCount(), 1);
    ASSERT_FALSE(grab("completed").isNull());

    // "清空" is off while a test runs, on again when it ends.
    EXPECT_TRUE(page.historyCard()->clearButton()->isEnabled());

    // Failed.
    repository->answers.push_back({1s, std::nullopt});
    startTest();
    advance(2s);
    ASSERT_EQ(state().phase, SpeedtestPageTestPhase::Failed);
    EXPECT_EQ(page.gaugeCard()->statusLabel()->text(), QStringLiteral("测速失败，请稍后重试"));
    ASSERT_FALSE(grab("failed").isNull());

    // Interrupted by the button.
    startTest();
    advance(1500ms);
    ASSERT_EQ(state().phase, SpeedtestPageTestPhase::Running);
    EXPECT_FALSE(page.historyCard()->clearButton()->isEnabled());
    QTest::mouseClick(page.gaugeCard()->button(), Qt::LeftButton, {}, page.gaugeCard()->button()->rect().center());
    settle();
    ASSERT_EQ(state().phase, SpeedtestPageTestPhase::Interrupted);
    EXPECT_EQ(page.gaugeCard()->statusLabel()->text(), QStringLiteral("测速已停止"));
    EXPECT_TRUE(page.historyCard()->clearButton()->isEnabled());
    ASSERT_FALSE(grab("interrupted").isNull());

    // Stacked: one scrolling column, the gauge card 710 high, the side column at least 420.
    page.setStacked(true);
    settle();
    EXPECT_TRUE(page.hasAppeared());
    ASSERT_NE(page.frame()->scrollArea(), nullptr);
    EXPECT_EQ(page.gaugeCard()->height(), 710);
    EXPECT_EQ(page.serverCard()->geometry().top(), page.gaugeCard()->geometry().bottom() + 1 + 20);
    EXPECT_EQ(page.serverCard()->width(), page.gaugeCard()->width());
    EXPECT_GE(page.historyCard()->geometry().bottom() + 1 - page.serverCard()->geometry().top(), 420);
    shown.window.resize(760, 800);
    ASSERT_FALSE(grab("stacked").isNull());
    page.setStacked(false);
    settle();
    EXPECT_EQ(page.frame()->scrollArea(), nullptr);
    EXPECT_EQ(page.serverCard()->width(), 320);
}

TEST_F(SpeedtestPageViewTest, LeavingThePageEndsARunningTestButAMinimiseDoesNot) {
    buildViaVPN();
    SpeedtestPageTestWindow shown(*model, false, {1240, 800});
    auto* reload = new QAction(QStringLiteral("重新载入页面"), &shown.window);
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    shown.window.addAction(reload);
    int reloads = 0;
    QObject::connect(reload, &QAction::triggered, [&reloads] { ++reloads; });
    shown.window.show();
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, qiv::test::patienceMs));
    settle();

    // Ctrl+R starts a test over the window's key, and never stops one.
    QTest::keyClick(&shown.window, Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_EQ(reloads, 0);
    ASSERT_EQ(state().phase, SpeedtestPageTestPhase::Running);
    QTest::keyClick(&shown.window, Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_EQ(state().phase, SpeedtestPageTestPhase::Running);

    // A minimise leaves the test running.
    shown.window.showMinimized();
    QTest::qWait(50);
    shown.window.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window, qiv::test::patienceMs));
    EXPECT_EQ(state().phase, SpeedtestPageTestPhase::Running);

    // Closed to the tray: the page goes, and so does the test.
    shown.window.hide();
    settle();
    EXPECT_EQ(state().phase, SpeedtestPageTestPhase::Interrupted);
    EXPECT_EQ(state().message, QStringLiteral("测速已停止"));
    EXPECT_FALSE(model->hasNetworkWatcher());

    // Back, then replaced while a test runs.
    shown.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window, qiv::test::patienceMs));
    settle();
    EXPECT_TRUE(model->hasNetworkWatcher());
    startTest();
    ASSERT_EQ(state().phase, SpeedtestPageTestPhase::Running);
    delete shown.page;
    settle();
    EXPECT_EQ(state().phase, SpeedtestPageTestPhase::Interrupted);
    EXPECT_FALSE(model->hasNetworkWatcher());
}

TEST_F(SpeedtestPageViewTest, TheConfirmationOverThePageClearsOrKeepsTheHistory) {
    store = std::make_shared<InMemorySpeedtestHistoryStore>(
        std::vector<SpeedtestHistoryEntry>{speedtestPageEntry(clock.now() - std::chrono::hours(2), 1)});
    buildViaVPN();
    SpeedtestPageTestWindow shown(*model, false, {1240, 800});
    shown.window.show();
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, qiv::test::patienceMs));
    settle();
    ASSERT_EQ(state().history.size(), 1u);

    for (const bool confirm : {false, true}) {
        QTest::mouseClick(shown.page->historyCard()->clearButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(shown.page->promptOverlay()->isConfirming());
        EXPECT_EQ(shown.page->promptOverlay()->geometry(), shown.page->rect());
        settle();
        ASSERT_FALSE(showAndGrab(shown.window, QStringLiteral("speedtest-page-confirm")).isNull());
        QTest::keyClick(QApplication::focusWidget(), confirm ? Qt::Key_Return : Qt::Key_Escape);
        settle();
        EXPECT_FALSE(state().isConfirmingClear);
        EXPECT_FALSE(shown.page->promptOverlay()->isConfirming());
        EXPECT_EQ(state().history.size(), confirm ? 0u : 1u);
    }
    EXPECT_TRUE(store->stored().empty());
    EXPECT_TRUE(shown.page->historyCard()->emptyLabel()->isVisible());
}

}  // namespace
}  // namespace qiv::test
