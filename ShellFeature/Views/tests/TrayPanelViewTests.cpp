#include "ShellFeature/Views/Tray/TrayPanelView.h"

#include "DesignKit/Tokens/QivColors.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Views/Tray/TrayPanelRow.h"
#include "TestSupport/FileOpenBait.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Content = TrayPanelView::Content;

class TrayPanelViewTest : public ::testing::Test {
protected:
    TrayPanelActions actions() {
        return {[this] { log << QStringLiteral("showMainWindow"); },
                [this](DesignFrame frame) { log << QStringLiteral("open:") + QString::fromLatin1(toWire(frame)); },
                [this] { log << QStringLiteral("newTab"); }, [this] { log << QStringLiteral("quit"); },
                [this] { log << QStringLiteral("toggle"); }};
    }

    static TrayConnectionSummary connected() {
        TrayConnectionSummary summary;
        summary.status = TrayStatus::Connected;
        summary.statusText = QStringLiteral("已连接 · 00:12:05");
        summary.isOn = true;
        summary.isToggleEnabled = true;
        summary.flag = QStringLiteral("🇯🇵");
        summary.nodeTitle = QStringLiteral("日本 · 东京 03");
        summary.nodeSubtitle = QStringLiteral("延迟 42 ms");
        return summary;
    }

    static QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }
    static QString text(const TrayPanelView& panel, const char* name) {
        return panel.nodeCard()->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    QStringList log;
};

TEST_F(TrayPanelViewTest, UnwiredItShowsThePlaceholderOfTheGivenStatusWithTheSwitchOff) {
    TrayPanelView panel(Content::make(TrayStatus::Connected, std::nullopt, std::nullopt), actions());
    const TrayConnectionSummary placeholder = TrayConnectionSummary::placeholder(TrayStatus::Connected);
    EXPECT_FALSE(panel.content().isConnectionWired);
    EXPECT_FALSE(panel.connectionSwitch()->isEnabled());
    EXPECT_EQ(panel.connectionSwitch()->toolTip(), QStringLiteral("连接开关在 D2.3 接入"));
    EXPECT_EQ(panel.statusLabel()->text(), placeholder.statusText);
    EXPECT_EQ(textColour(panel.statusLabel()), QivColors::Text::success.color());
    EXPECT_EQ(panel.header()->accessibleName(), accessibilityLabel(TrayStatus::Connected));
    EXPECT_EQ(panel.rows().front()->keyHint(), std::nullopt);
    EXPECT_EQ(panel.rows().back()->keyHint(), shortcut(ShellCommand::Quit)->label());
    EXPECT_EQ(panel.rows().back()->role(), TrayPanelRow::Role::Destructive);
    const QImage grab = showAndGrab(panel, QStringLiteral("menubar-panel-unwired"));
    EXPECT_EQ(grab.width() / grab.devicePixelRatio(), 336);
}

TEST_F(TrayPanelViewTest, WiredItFollowsTheSummarysOwnStatus) {
    const std::optional<ShellShortcut> showWindow =
        ShellShortcut(QStringLiteral("m"), {ShellModifier::Shift, ShellModifier::Command});
    TrayPanelView panel(Content::make(TrayStatus::Disconnected, connected(), showWindow), actions());
    EXPECT_EQ(panel.content().status, TrayStatus::Connected);
    EXPECT_TRUE(panel.connectionSwitch()->isEnabled());
    EXPECT_EQ(panel.connectionSwitch()->toolTip(), QStringLiteral("连接 / 断开 VPN"));
    EXPECT_EQ(panel.connectionSwitch()->accessibleName(), QStringLiteral("断开 VPN"));
    EXPECT_EQ(panel.header()->accessibleName(), accessibilityLabel(TrayStatus::Connected));
    EXPECT_EQ(textColour(panel.statusLabel()), QivColors::Text::success.color());
    EXPECT_EQ(text(panel, "nodeTitle"), QStringLiteral("日本 · 东京 03"));
    EXPECT_EQ(text(panel, "nodeSubtitle"), QStringLiteral("延迟 42 ms"));
    EXPECT_EQ(panel.rows().front()->keyHint(), showWindow->label());

    TrayConnectionSummary failed = connected();
    failed.status = TrayStatus::Failed;
    failed.isOn = false;
    failed.nodeSubtitle.reset();
    panel.setContent(Content::make(TrayStatus::Connected, failed, showWindow));
    EXPECT_EQ(textColour(panel.statusLabel()), QivColors::Text::tertiary.color());
    EXPECT_EQ(panel.connectionSwitch()->accessibleName(), QStringLiteral("连接 VPN"));
    EXPECT_TRUE(panel.nodeCard()->findChild<QLabel*>(QStringLiteral("nodeSubtitle"))->isHidden());

    panel.setContent(Content::make(TrayStatus::Disconnected, connected(), showWindow));
    const QImage grab = showAndGrab(panel, QStringLiteral("menubar-panel-wired"));
    EXPECT_FALSE(grab.isNull());
    EXPECT_EQ(panel.nodeCard()->height(), 51);
    EXPECT_EQ(panel.nodeCard()->width(), 336 - 30);
    for (const TrayPanelRow* row : panel.rows()) EXPECT_EQ(row->size(), QSize(306, 36));
}

// The place's names come from the backend: shown as written, nothing they
// name is opened.
TEST_F(TrayPanelViewTest, PlaceTextsArePlainText) {
    test::FileOpenBait bait;
    ASSERT_TRUE(bait.valid());
    TrayConnectionSummary summary = connected();
    summary.nodeTitle = bait.markup();
    summary.nodeSubtitle = QStringLiteral("<b>") + bait.markup() + QStringLiteral("</b>");
    TrayPanelView panel(Content::make(TrayStatus::Connected, summary, std::nullopt), actions());
    EXPECT_FALSE(showAndGrab(panel, QStringLiteral("menubar-panel-markup")).isNull());
    const struct {
        const char* name;
        QString shown;
    } rows[] = {{"nodeTitle", summary.nodeTitle}, {"nodeSubtitle", *summary.nodeSubtitle}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto* label = panel.nodeCard()->findChild<QLabel*>(QString::fromLatin1(row.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), row.shown);
    }
    EXPECT_EQ(panel.statusLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(bait.opened());
}

TEST_F(TrayPanelViewTest, FlippingTheSwitchAsksOnceAndLeavesItsPosition) {
    TrayPanelView panel(Content::make(TrayStatus::Connected, connected(), std::nullopt), actions());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, qiv::test::patienceMs));
    QTest::mouseClick(panel.connectionSwitch(), Qt::LeftButton);
    EXPECT_EQ(log, QStringList{"toggle"});
    EXPECT_EQ(panel.connectionSwitch()->accessibleName(), QStringLiteral("断开 VPN"));
}

TEST_F(TrayPanelViewTest, EveryRowAndTheChangeButtonActOnceFromAnywhereInThem) {
    TrayPanelView panel(Content::make(TrayStatus::Disconnected, std::nullopt, std::nullopt), actions());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, qiv::test::patienceMs));
    const QStringList expected{"showMainWindow", "newTab", "open:M31", "open:M16", "open:M10", "quit"};
    ASSERT_EQ(panel.rows().size(), std::size_t(expected.size()));
    for (std::size_t i = 0; i < panel.rows().size(); ++i) {
        TrayPanelRow* row = panel.rows()[i];
        for (QPoint at : {QPoint(2, 2), row->rect().center(), QPoint(row->width() - 2, row->height() - 2)}) {
            log.clear();
            QTest::mouseClick(row, Qt::LeftButton, {}, at);
            EXPECT_EQ(log, QStringList{expected[int(i)]}) << row->text().toStdString();
        }
    }
    log.clear();
    QTest::mouseClick(panel.changeButton(), Qt::LeftButton);
    EXPECT_EQ(log, QStringList{"open:M03"});
}

TEST_F(TrayPanelViewTest, OnlyTheRowUnderThePointerIsTinted) {
    TrayPanelView panel(Content::make(TrayStatus::Disconnected, std::nullopt, std::nullopt), actions());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, qiv::test::patienceMs));
    auto hovered = [&] {
        QList<int> rows;
        for (std::size_t i = 0; i < panel.rows().size(); ++i) {
            if (panel.rows()[i]->isHovering()) rows << int(i);
        }
        return rows;
    };
    EXPECT_TRUE(hovered().isEmpty());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(panel.rows()[1], &enter);
    EXPECT_EQ(hovered(), QList<int>{1});
    const QImage tinted = panel.rows()[1]->grab().toImage();
    EXPECT_EQ(QColor(tinted.pixel(tinted.width() / 2, 2)), QivColors::Background::brandTint.color());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel.rows()[1], &leave);
    QCoreApplication::sendEvent(panel.rows()[2], &enter);
    EXPECT_EQ(hovered(), QList<int>{2});
}

TEST(TrayPanelPlaceIconTest, TheFlagDecidesTheIcon) {
    using P = TrayPanelView::PlaceIcon;
    const std::pair<std::optional<QString>, P> cases[] = {{std::nullopt, P::Bolt},
                                                          {QStringLiteral("HK"), P::Code},
                                                          {QString(), P::Code},
                                                          {QStringLiteral("🇯🇵"), P::Emoji}};
    for (const auto& [flag, icon] : cases)
        EXPECT_EQ(TrayPanelView::placeIcon(flag), icon) << flag.value_or("none").toStdString();
}

}  // namespace
}  // namespace qiv
