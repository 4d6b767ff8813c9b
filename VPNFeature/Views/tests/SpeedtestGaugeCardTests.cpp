#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Presentation/SpeedtestDisplay.h"
#include "VPNFeature/Views/Kit/MonospacedDigits.h"
#include "VPNFeature/Views/Kit/PageKeys.h"
#include "VPNFeature/Views/Speedtest/GaugeCard.h"
#include "VPNFeature/Views/Speedtest/MetricBlock.h"
#include "VPNFeature/Views/Speedtest/SpeedButtonStyle.h"
#include "VPNFeature/Views/Speedtest/SpeedGauge.h"

#include <QtGui/QAction>
#include <QtGui/QFontMetricsF>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Phase = SpeedtestPhase;
using Emphasis = SpeedtestMetric::Emphasis;

SpeedtestHistoryEntry gaugeCardTestEntry() {
    SpeedtestHistoryEntry entry;
    entry.serverName = "东京 01";
    entry.countryCode = "JP";
    entry.downloadMbps = 85.3;
    entry.uploadMbps = 12.0;
    entry.lossPercent = 0;
    entry.viaVPN = true;
    return entry;
}

SpeedtestModelState gaugeCardTestRunning(SpeedtestProgress progress, const char* message) {
    SpeedtestModelState state;
    state.phase = Phase::Running;
    state.progress = progress;
    state.message = QString::fromUtf8(message);
    state.history = {gaugeCardTestEntry()};
    return state;
}

SpeedtestModelState gaugeCardTestEnded(Phase phase, const char* message, bool withResult) {
    SpeedtestModelState state;
    state.phase = phase;
    state.message = QString::fromUtf8(message);
    if (withResult) {
        state.result = gaugeCardTestEntry();
        state.history = {gaugeCardTestEntry()};
    }
    return state;
}

struct GaugeCardTestCase {
    const char* name;
    SpeedtestModelState state;
    std::vector<QString> values;
    std::vector<Emphasis> emphases;
    std::optional<double> needle;
    QString readout;
    bool readoutActive;
    QivColorToken statusColour;
    QString button;
    bool stop;
};

std::vector<GaugeCardTestCase> gaugeCardTestCases() {
    const QString none = QStringLiteral("-- Mbps");
    const QString noLoss = QStringLiteral("-- %");
    SpeedtestProgress loss{SpeedtestStage::Loss, "东京 01"};
    SpeedtestProgress download{SpeedtestStage::Download, "东京 01", 85.3, std::nullopt, 2, 92.5};
    SpeedtestProgress upload{SpeedtestStage::Upload, "东京 01", 85.3, 12.0, 2, 14.5};
    return {
        {"idle",
         {},
         {none, none, noLoss},
         {Emphasis::None, Emphasis::None, Emphasis::None},
         std::nullopt,
         QStringLiteral("0.00"),
         false,
         QivColors::Text::secondary,
         QStringLiteral("开始测速"),
         false},
        {"connecting",
         gaugeCardTestRunning(SpeedtestProgress{}, "正在连接测速服务器…"),
         {none, none, noLoss},
         {Emphasis::None, Emphasis::None, Emphasis::None},
         0.0,
         QStringLiteral("0.00"),
         true,
         QivColors::Text::secondary,
         QStringLiteral("停止测速"),
         true},
        {"loss",
         gaugeCardTestRunning(loss, "正在测试网络丢包…"),
         {none, none, noLoss},
         {Emphasis::None, Emphasis::None, Emphasis::None},
         0.0,
         QStringLiteral("0.00"),
         true,
         QivColors::Text::secondary,
         QStringLiteral("停止测速"),
         true},
        {"download",
         gaugeCardTestRunning(download, "正在测试下载速度，请保持网络连接…"),
         {QStringLiteral("85.3 Mbps"), none, QStringLiteral("2 %")},
         {Emphasis::Brand, Emphasis::None, Emphasis::None},
         92.5,
         QStringLiteral("85.30"),
         true,
         QivColors::Text::secondary,
         QStringLiteral("停止测速"),
         true},
        {"upload",
         gaugeCardTestRunning(upload, "正在测试上传速度，请保持网络连接…"),
         {QStringLiteral("85.3 Mbps"), QStringLiteral("12.0 Mbps"), QStringLiteral("2 %")},
         {Emphasis::Brand, Emphasis::Brand, Emphasis::None},
         14.5,
         QStringLiteral("12.00"),
         true,
         QivColors::Text::secondary,
         QStringLiteral("停止测速"),
         true},
        {"completed",
         gaugeCardTestEnded(Phase::Completed, "测速完成 · 东京 01", true),
         {QStringLiteral("85.3 Mbps"), QStringLiteral("12.0 Mbps"), QStringLiteral("0 %")},
         {Emphasis::Brand, Emphasis::Success, Emphasis::None},
         85.3,
         QStringLiteral("85.30"),
         true,
         QivColors::Text::success,
         QStringLiteral("重新测速"),
         false},
        {"failed",
         gaugeCardTestEnded(Phase::Failed, "测速失败，请稍后重试", false),
         {none, none, noLoss},
         {Emphasis::None, Emphasis::None, Emphasis::None},
         std::nullopt,
         QStringLiteral("0.00"),
         false,
         QivColors::Text::danger,
         QStringLiteral("重新测速"),
         false},
        {"interrupted",
         gaugeCardTestEnded(Phase::Interrupted, "测速已停止", true),
         {QStringLiteral("85.3 Mbps"), QStringLiteral("12.0 Mbps"), QStringLiteral("0 %")},
         {Emphasis::Brand, Emphasis::Success, Emphasis::None},
         85.3,
         QStringLiteral("85.30"),
         true,
         QivColors::Text::tertiary,
         QStringLiteral("重新测速"),
         false},
    };
}

TEST(GaugeCardTest, EachPhaseAndStageInAWindow) {
    for (const GaugeCardTestCase& c : gaugeCardTestCases()) {
        SCOPED_TRACE(c.name);
        GaugeCard card;
        card.resize(640, 710);
        card.setState(c.state);
        ASSERT_FALSE(showAndGrab(card, QStringLiteral("speedtest-gauge-card-") + QString::fromUtf8(c.name)).isNull());

        ASSERT_EQ(card.metricBlocks().size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(card.metricBlocks()[i]->shownMetric().value, c.values[i]) << i;
            EXPECT_EQ(card.metricBlocks()[i]->shownMetric().emphasis, c.emphases[i]) << i;
            EXPECT_EQ(card.metricBlocks()[i]->height(), 60);
        }
        EXPECT_EQ(card.gauge()->needle(), c.needle);
        EXPECT_EQ(card.readoutText(), c.readout);
        EXPECT_EQ(card.readout()->accessibleName(), c.readout + QStringLiteral(" Mbps"));
        EXPECT_EQ(card.readoutIsActive(), c.readoutActive);
        EXPECT_EQ(card.statusLabel()->text(), SpeedtestDisplay::statusText(c.state));
        EXPECT_EQ(card.statusLabel()->palette().color(QPalette::WindowText), c.statusColour.color());
        EXPECT_EQ(card.button()->text(), c.button);
        EXPECT_EQ(card.button()->buttonStyle(), SpeedButtonStyle::of(c.stop));

        // Top to bottom, 18 apart, inside a margin of 24, all centred.
        const QRect metrics = card.metricBlocks().front()->geometry().united(card.metricBlocks().back()->geometry());
        EXPECT_EQ(metrics, QRect(24, 24, 640 - 48, 60));
        EXPECT_EQ(card.gauge()->geometry(), QRect((640 - 400) / 2, 24 + 60 + 18, 400, 375));
        EXPECT_EQ(card.readout()->geometry().top(), card.gauge()->geometry().bottom() + 1 + 18);
        EXPECT_EQ(card.readout()->height(), 46);
        EXPECT_EQ(card.statusLabel()->geometry().top(), card.readout()->geometry().bottom() + 1 + 18);
        EXPECT_EQ(card.button()->geometry().top(), card.statusLabel()->geometry().bottom() + 1 + 18);
        EXPECT_EQ(card.button()->geometry().center().x(), card.rect().center().x());
        EXPECT_EQ(card.button()->size(), QSize(220, 46));
    }
}

TEST(GaugeCardTest, TheButtonAsksForTheMainActionAndCtrlRForAStartOverTheWindowsKey) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* card = new GaugeCard(&window);
    layout->addWidget(card);
    auto* reload = new QAction(QStringLiteral("重新载入页面"), &window);
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    window.addAction(reload);
    QSignalSpy reloads(reload, &QAction::triggered);
    QSignalSpy primary(card, &GaugeCard::primaryActionRequested);
    QSignalSpy starts(card, &GaugeCard::startRequested);
    window.resize(640, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));

    QTest::mouseClick(card->button(), Qt::LeftButton, {}, card->button()->rect().center());
    EXPECT_EQ(primary.count(), 1);
    EXPECT_EQ(starts.count(), 0);

    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(primary.count(), 1);

    // Hidden, the card leaves the key to the window.
    card->hide();
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(reloads.count(), 1);
}

TEST(MetricBlockTest, ColoursByKindAndEmphasisAndALongValueShrinksThenIsCut) {
    using Kind = SpeedtestMetric::Kind;
    struct Case {
        Kind kind;
        Emphasis emphasis;
        bool hasValue;
        QivColorToken label;
        QivColorToken value;
        QivColorToken fill;
    } cases[] = {
        {Kind::Download, Emphasis::None, false, QivColors::Text::tertiary, QivColors::Text::tertiary,
         QivColors::Background::page},
        {Kind::Download, Emphasis::Brand, true, QivColors::Text::brand, QivColors::Text::primary,
         QivColors::Background::brandTint},
        {Kind::Upload, Emphasis::None, false, QivColors::Text::success, QivColors::Text::tertiary,
         QivColors::Background::page},
        {Kind::Upload, Emphasis::Success, true, QivColors::Text::success, QivColors::Text::primary,
         QivColors::Background::successTint},
        {Kind::Loss, Emphasis::None, true, QivColors::Text::tertiary, QivColors::Text::primary,
         QivColors::Background::page},
    };
    for (const Case& c : cases) {
        const SpeedtestMetric metric{c.kind, QStringLiteral("x"), QStringLiteral("1"), c.hasValue, c.emphasis};
        EXPECT_EQ(MetricBlock::labelColour(metric), c.label);
        EXPECT_EQ(MetricBlock::valueColour(metric), c.value);
        EXPECT_EQ(MetricBlock::fill(c.emphasis), c.fill);
    }

    const QString value = QStringLiteral("123456.8 Mbps");
    const QFont full = QivTypography::number.font();
    const double wide = MonospacedDigits::width(full, value);
    const auto roomy = MetricBlock::shownValue(value, int(wide) + 2);
    EXPECT_EQ(roomy.text, value);
    EXPECT_EQ(roomy.font.pixelSize(), full.pixelSize());
    const auto shrunk = MetricBlock::shownValue(value, int(wide * 0.9));
    EXPECT_EQ(shrunk.text, value);
    EXPECT_LT(shrunk.font.pixelSize(), full.pixelSize());
    EXPECT_GE(shrunk.font.pixelSize(), 12);
    const auto cut = MetricBlock::shownValue(value, int(wide * 0.5));
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
    EXPECT_EQ(cut.font.pixelSize(), 12);

    // In a row of three at a small width, as drawn.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setSpacing(10);
    for (const SpeedtestMetric& metric :
         {SpeedtestMetric{Kind::Download, QStringLiteral("↓ 下载"), QStringLiteral("123456.8 Mbps"), true,
                          Emphasis::Brand},
          SpeedtestMetric{Kind::Upload, QStringLiteral("↑ 上传"), QStringLiteral("12.0 Mbps"), true, Emphasis::Success},
          SpeedtestMetric{Kind::Loss, QStringLiteral("丢包"), QStringLiteral("-- %"), false, Emphasis::None}}) {
        auto* block = new MetricBlock(metric, &row);
        block->setFixedHeight(60);
        layout->addWidget(block, 1);
    }
    row.resize(330, 80);
    ASSERT_FALSE(showAndGrab(row, QStringLiteral("speedtest-metric-blocks-narrow")).isNull());
    const auto* first = row.findChild<MetricBlock*>(QStringLiteral("speedtest.metric.download"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->accessibleName(), QStringLiteral("↓ 下载，123456.8 Mbps"));
}

}  // namespace
}  // namespace qiv
