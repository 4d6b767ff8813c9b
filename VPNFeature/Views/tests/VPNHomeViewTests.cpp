#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "TestSupport/FileOpenBait.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Home/ConnectingRingStroke.h"
#include "VPNFeature/Views/Home/FeatureCard.h"
#include "VPNFeature/Views/Home/FeatureRow.h"
#include "VPNFeature/Views/Home/FrequentNodesCard.h"
#include "VPNFeature/Views/Home/HeroCard.h"
#include "VPNFeature/Views/Home/ModeLabel.h"
#include "VPNFeature/Views/Home/NetworkCardView.h"
#include "VPNFeature/Views/Home/NodePillView.h"
#include "VPNFeature/Views/Home/PowerButton.h"
#include "VPNFeature/Views/Home/PowerRing.h"
#include "VPNFeature/Views/Home/RightColumn.h"
#include "VPNFeature/Views/Home/VPNHomeView.h"
#include "VPNFeature/Views/Kit/CardHeader.h"
#include "VPNFeature/Views/Kit/StatusPillView.h"
#include "VPNFeature/Views/Kit/TagView.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"
#include "VPNFeature/tests/VPNModelFixture.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Look = PowerRing::Look;

enum class Reach { Idle, Connecting, Connected, ConnectedFetching, Reasserting, Disconnecting, RateLimited };

struct VPNHomeViewTest : VPNModelFixture {
    std::vector<DesignFrame> navigations;

    // Brings a fresh model to `where` through its real inputs.
    VPNHomeModel& reach(Reach where) {
        nodes.profiles.clear();
        nodes.profileDelay = 0s;
        nodes.exitIPDelay = where == Reach::ConnectedFetching ? 100s : 0s;
        build();
        navigate = [this](DesignFrame frame) { navigations.push_back(frame); };
        tunnel.summary = runningSummary("n1");
        runTask(model->start());
        const Date now = clock.now();
        switch (where) {
            case Reach::Idle: break;
            case Reach::Connecting:
                nodes.profileDelay = 100s;
                nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
                model->connection().connect(false, "user");
                settle();
                clock.advance(3s);
                tunnel.report(VPNStatus::connecting());
                break;
            case Reach::Connected:
            case Reach::ConnectedFetching:
            case Reach::Reasserting:
            case Reach::Disconnecting:
                tunnel.report(VPNStatus::connected(now - 65s));
                settle();
                if (where == Reach::ConnectedFetching) model->connection().refreshExitIP();
                if (where == Reach::Reasserting) tunnel.report(VPNStatus::reasserting());
                if (where == Reach::Disconnecting) tunnel.report(VPNStatus::disconnecting());
                break;
            case Reach::RateLimited:
                nodes.profiles.push_back(std::make_exception_ptr(DomainError::rateLimited(600, std::nullopt)));
                model->connection().connect(false, "user");
                advance(1s);
                break;
        }
        settle();
        return *model;
    }

    static FeatureCard* card(const VPNHomeView& view, size_t index) {
        return view.heroCard()->featureRow()->cards()[index];
    }
};

TEST_F(VPNHomeViewTest, EachPhaseInAWindow) {
    struct Case {
        const char* name;
        Reach where;
        const char* pill;
        StatusTone tone;
        Look look;
        const char* button;
        bool buttonEnabled;
        bool pillEnabled;
        bool connectCard;
        const char* timer;
        QivColorToken timerColour;
    } cases[] = {
        {"idle", Reach::Idle, "未连接 · 真实 IP 已暴露", StatusTone::Danger, Look::Idle, "点击连接", true, true, true,
         "--:--:--", QivColors::Text::primary},
        {"connecting", Reach::Connecting, "正在建立加密通道…", StatusTone::Brand, Look::Busy, "连接中…", true, false,
         true, "00:00:03", QivColors::Text::primary},
        {"connected", Reach::Connected, "已连接 · 海外流量已加密", StatusTone::Success, Look::Connected, "已连接", true,
         true, true, "00:01:05", QivColors::Text::primary},
        {"reasserting", Reach::Reasserting, nullptr, StatusTone::Brand, Look::Busy, "连接中…", true, true, true,
         nullptr, QivColors::Text::primary},
        {"disconnecting", Reach::Disconnecting, nullptr, StatusTone::Warning, Look::Disconnecting, "断开中…", false,
         false, false, nullptr, QivColors::Text::tertiary},
        {"rate-limited", Reach::RateLimited, "未连接 · 真实 IP 已暴露", StatusTone::Danger, Look::Idle, "点击连接",
         false, true, false, "--:--:--", QivColors::Text::primary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VPNHomeModel& m = reach(c.where);
        VPNHomeView view(m.connection(), m.nodeChoice(), false);
        view.resize(1120, 760);
        const QImage grab = showAndGrab(view, QStringLiteral("vpn-home-") + QString::fromLatin1(c.name));
        EXPECT_FALSE(grab.isNull());
        HeroCard& hero = *view.heroCard();
        EXPECT_EQ(hero.statusPill()->text(), VPNHomePresentation::pillText(m.state()));
        if (c.pill) EXPECT_EQ(hero.statusPill()->text(), QString::fromUtf8(c.pill));
        EXPECT_EQ(hero.statusPill()->tone(), c.tone);
        EXPECT_EQ(hero.powerRing()->look(), c.look);
        EXPECT_EQ(hero.powerRing()->connectingRing() != nullptr, c.look == Look::Busy);
        PowerButton& button = *hero.powerRing()->button();
        EXPECT_EQ(button.text(), QString::fromUtf8(c.button));
        EXPECT_EQ(button.accessibleName(), VPNHomePresentation::buttonAccessibilityLabel(m.state()));
        EXPECT_EQ(button.symbol(), c.look == Look::Connected ? QStringLiteral("lock.shield") : QStringLiteral("power"));
        EXPECT_EQ(button.hasDisconnectingFill(), c.look == Look::Disconnecting);
        EXPECT_EQ(button.isEnabled(), c.buttonEnabled);
        EXPECT_EQ(hero.nodePill()->isEnabled(), c.pillEnabled);
        EXPECT_EQ(card(view, 2)->isEnabled(), c.connectCard);
        EXPECT_EQ(card(view, 2)->drawnOpacity(), c.connectCard ? 1.0 : 0.55);
        EXPECT_EQ(hero.timerLabel()->text(), VPNHomePresentation::timerText(m.state(), clock.now()));
        if (c.timer) EXPECT_EQ(hero.timerLabel()->text(), QString::fromUtf8(c.timer));
        EXPECT_EQ(hero.timerLabel()->palette().color(QPalette::WindowText), c.timerColour.color());
        EXPECT_EQ(hero.detailLabel()->text(), VPNHomePresentation::detailText(m.state(), m.nodeChoice().state()));
        EXPECT_EQ(hero.modeLabel()->label(), QStringLiteral("智能分流"));
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("vpn.powerButton")), &button);
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("vpn.statusPill")), hero.statusPill());
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("vpn.detail")), hero.detailLabel());
        EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("vpn.nodePill")), hero.nodePill());
    }
}

TEST_F(VPNHomeViewTest, TheTimerRunsOnTheDisplayClockEverySecond) {
    VPNHomeModel& m = reach(Reach::Connected);
    VPNHomeView view(m.connection(), m.nodeChoice(), false);
    view.resize(1120, 760);
    showAndGrab(view, QStringLiteral("vpn-home-connected-timer"));
    HeroCard& hero = *view.heroCard();
    EXPECT_EQ(hero.timerLabel()->text(), QStringLiteral("00:01:05"));
    EXPECT_TRUE(hero.secondTicker()->isActive());
    EXPECT_EQ(hero.secondTicker()->interval(), 1000);
    clock.advance(1s);
    hero.tick();
    EXPECT_EQ(hero.timerLabel()->text(), QStringLiteral("00:01:06"));
    // The ticker is what calls it: run it fast rather than wait a second.
    clock.advance(10s);
    hero.secondTicker()->setInterval(1);
    EXPECT_TRUE(spinUntil([&] { return hero.timerLabel()->text() == QStringLiteral("00:01:16"); },
                          std::chrono::milliseconds(2000)));
    // Every digit takes one width, so the counting text keeps its place.
    const QSize before = hero.timerLabel()->sizeHint();
    hero.timerLabel()->setText(QStringLiteral("11:11:11"));
    EXPECT_EQ(hero.timerLabel()->sizeHint(), before);
}

TEST_F(VPNHomeViewTest, ThePowerButtonCallsTheModelOnceAndNotWhileDisabled) {
    struct Case {
        const char* name;
        Reach where;
        int attempts;
    } cases[] = {{"idle connects", Reach::Idle, 1},
                 {"disconnecting", Reach::Disconnecting, 0},
                 {"rate-limited", Reach::RateLimited, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VPNHomeModel& m = reach(c.where);
        nodes.profileDelay = 100s;
        nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
        VPNHomeView view(m.connection(), m.nodeChoice(), false);
        view.resize(1120, 760);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
        const auto phase = m.state().phase;
        const int before = m.connection().attempt();
        PowerButton* button = view.heroCard()->powerRing()->button();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_EQ(m.connection().attempt() - before, c.attempts);
        if (c.attempts == 0) EXPECT_EQ(m.state().phase, phase);
        if (c.attempts == 1) EXPECT_EQ(m.state().phase, VPNHomeModel::Phase::preparing());
        // A corner of the square is outside the disc.
        const int again = m.connection().attempt();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        settle();
        EXPECT_EQ(m.connection().attempt(), again);
    }
}

TEST_F(VPNHomeViewTest, TheNodePillOpensTheNodeListAndIsDisabledWhileBusy) {
    {
        // Gone before the next model is made: its timer reads the model it was made over.
        VPNHomeModel& m = reach(Reach::Idle);
        VPNHomeView view(m.connection(), m.nodeChoice(), false);
        view.resize(1120, 760);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
        NodePillView* pill = view.heroCard()->nodePill();
        EXPECT_EQ(pill->height(), 46);
        EXPECT_EQ(pill->accessibleName(), QStringLiteral("当前节点，点击选择节点"));
        QTest::mouseClick(pill, Qt::LeftButton);
        EXPECT_EQ(navigations, std::vector<DesignFrame>{DesignFrame::M03});
    }

    for (auto [where, enabled] : {std::pair{Reach::Idle, true},
                                  {Reach::Connected, true},
                                  {Reach::Reasserting, true},
                                  {Reach::RateLimited, true},
                                  {Reach::Connecting, false},
                                  {Reach::Disconnecting, false}}) {
        VPNHomeModel& other = reach(where);
        VPNHomeView busy(other.connection(), other.nodeChoice(), false);
        EXPECT_EQ(busy.heroCard()->nodePill()->isEnabled(), enabled) << int(where);
    }
}

TEST_F(VPNHomeViewTest, ARegionPillShowsItsFlagPlaceAndTagAndAPlaceUnderMaintenanceOpensItsServers) {
    NodeCatalog catalog;
    Node down = nodeOf("jp9");
    down.available = false;
    catalog.nodes = {down};
    catalog.pinned = PinnedScope{PinScope::Node, "jp9", {}, {}};
    nodes.catalog = catalog;
    VPNHomeModel& m = reach(Reach::Idle);
    VPNHomeView view(m.connection(), m.nodeChoice(), false);
    view.resize(1120, 760);
    showAndGrab(view, QStringLiteral("vpn-home-pill-maintenance"));
    NodePillView* pill = view.heroCard()->nodePill();
    ASSERT_EQ(pill->pill().kind(), NodePill::Kind::Region);
    EXPECT_EQ(pill->label(), VPNHomePresentation::nodePill(m.state(), m.nodeChoice().state()).label());
    EXPECT_EQ(pill->tag(), QStringLiteral("维护中"));
    const auto* badge = pill->findChild<FlagBadge*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->countryCode(), std::optional<std::string>("JP"));
    EXPECT_EQ(badge->badgeSize(), 30);
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(navigations, std::vector<DesignFrame>{DesignFrame::M03});
    EXPECT_EQ(m.nodeChoice().state().serverList, (ServerListTarget{"JP", std::nullopt, "日本"}));

    // A pinned country: its tag in the brand colours; the click opens the list alone.
    catalog.pinned = PinnedScope{PinScope::Country, {}, "JP", {}};
    nodes.catalog = catalog;
    runTask(m.nodeChoice().reloadCatalog());
    m.nodeChoice().closeServerList();
    EXPECT_EQ(pill->tag(), VPNHomePresentation::nodePill(m.state(), m.nodeChoice().state()).tag());
    const auto* tag = pill->findChild<TagView*>();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->foreground(), QivColors::Text::brand);
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(navigations.size(), 2u);
    EXPECT_EQ(m.nodeChoice().state().serverList, std::nullopt);
}

// Place names come from the backend: every label of the home that can show
// them, or other outside text, shows it as written.
TEST_F(VPNHomeViewTest, PlaceNamesAndOtherTextsArePlainText) {
    FileOpenBait bait;
    ASSERT_TRUE(bait.valid());
    const std::string markup = bait.markup().toStdString();
    NodeCatalog catalog;
    Node node = nodeOf("jp9");
    node.name = markup;
    node.cityName = markup;
    node.city = markup;
    catalog.nodes = {node};
    catalog.pinned = PinnedScope{PinScope::Node, "jp9", {}, {}};
    nodes.catalog = catalog;
    VPNHomeModel& m = reach(Reach::Idle);
    VPNHomeView view(m.connection(), m.nodeChoice(), false);
    view.resize(1120, 760);
    showAndGrab(view, QStringLiteral("vpn-home-markup-place"));
    NodePillView* pill = view.heroCard()->nodePill();
    ASSERT_EQ(pill->pill().kind(), NodePill::Kind::Region);
    ASSERT_TRUE(pill->label().contains(bait.markup())) << pill->label().toStdString();
    auto* place = pill->findChild<QLabel*>(QStringLiteral("nodeLabel"));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->text(), pill->label());
    EXPECT_FALSE(bait.opened());
    for (const char* name : {"nodeLabel", "vpn.detail", "networkHint", "cardTitle"}) {
        SCOPED_TRACE(name);
        const auto labels = view.findChildren<QLabel*>(QString::fromLatin1(name));
        EXPECT_FALSE(labels.isEmpty());
        for (const QLabel* label : labels) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST_F(VPNHomeViewTest, TheFeatureCardsActAndEnable) {
    VPNHomeModel& m = reach(Reach::Idle);
    VPNHomeView view(m.connection(), m.nodeChoice(), false);
    view.resize(1120, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(card(view, i)->height(), 58) << i;
    const std::array<const char*, 4> titles{"隐藏真实 IP", "匿名浏览", "一键连接", "网络测速"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(card(view, i)->content().title, QString::fromUtf8(titles[i]));
    EXPECT_EQ(card(view, 2)->content().subtitle, shortcut(ShellCommand::ToggleConnection)->label());
    EXPECT_EQ(card(view, 2)->content().subtitle, QStringLiteral("Ctrl+Alt+V"));
    EXPECT_EQ(card(view, 0)->toolTip(), QStringLiteral("隐藏真实 IP"));
    EXPECT_EQ(card(view, 3)->toolTip(), QStringLiteral("测试当前网络的下载、上传速度与丢包"));

    QTest::mouseClick(card(view, 0), Qt::LeftButton);
    ASSERT_TRUE(m.state().prompt.has_value());
    EXPECT_EQ(*m.state().prompt, VPNPrompt::ipProtection());
    QTest::mouseClick(card(view, 3), Qt::LeftButton);
    EXPECT_EQ(navigations, std::vector<DesignFrame>{DesignFrame::M31});

    // Private browsing waits for the browser's opener.
    FeatureCard* incognito = card(view, 1);
    EXPECT_FALSE(incognito->isEnabled());
    EXPECT_EQ(incognito->drawnOpacity(), 0.55);
    EXPECT_EQ(incognito->toolTip(), QStringLiteral("无痕窗口在浏览器步骤提供"));
    int opened = 0;
    m.connection().setIncognitoOpener([&] { ++opened; });
    view.refresh();
    EXPECT_TRUE(incognito->isEnabled());
    EXPECT_EQ(incognito->toolTip(), QStringLiteral("匿名浏览"));
    QTest::mouseClick(incognito, Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    const int before = m.connection().attempt();
    nodes.profileDelay = 100s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    QTest::mouseClick(card(view, 2), Qt::LeftButton);
    settle();
    EXPECT_EQ(m.connection().attempt(), before + 1);
}

TEST_F(VPNHomeViewTest, RefreshIsEnabledOnlyWhileConnectedAndNotFetching) {
    struct Case {
        const char* name;
        Reach where;
        bool enabled;
        bool hint;
    } cases[] = {{"idle", Reach::Idle, false, true},
                 {"connecting", Reach::Connecting, false, true},
                 {"connected", Reach::Connected, true, false},
                 {"fetching", Reach::ConnectedFetching, false, false},
                 {"disconnecting", Reach::Disconnecting, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VPNHomeModel& m = reach(c.where);
        NetworkCardView card(m.connection(), m.nodeChoice());
        QivButton* refresh = card.header()->actionButton();
        ASSERT_NE(refresh, nullptr);
        EXPECT_EQ(refresh->text(), QStringLiteral("刷新"));
        EXPECT_EQ(refresh->isEnabled(), c.enabled);
        EXPECT_EQ(refresh->drawnOpacity(), c.enabled ? 1.0 : 0.4);
        EXPECT_EQ(card.hint() != nullptr, c.hint);
        if (c.hint) EXPECT_EQ(card.hint()->text(), QStringLiteral("连接后显示出口 IP 与所在位置"));
        EXPECT_EQ(card.rows(), VPNHomePresentation::networkRows(m.state(), m.nodeChoice().state()));
        const auto labels = card.rowLabels();
        ASSERT_EQ(labels.size(), VPNHomePresentation::networkRows(m.state(), m.nodeChoice().state()).size());
        for (size_t i = 0; i < labels.size(); ++i) {
            const NetworkRow row = VPNHomePresentation::networkRows(m.state(), m.nodeChoice().state())[i];
            EXPECT_EQ(labels[i].first->text(), row.key);
            EXPECT_EQ(labels[i].second->text(), row.value);
            EXPECT_EQ(labels[i].second->palette().color(QPalette::WindowText),
                      NetworkCardView::valueColour(row.tone).color());
        }
    }
}

TEST_F(VPNHomeViewTest, AClickOnRefreshFetchesOnceAndTurnsItOffUntilTheAnswer) {
    VPNHomeModel& m = reach(Reach::Connected);
    nodes.exitIPDelay = 5s;
    NetworkCardView card(m.connection(), m.nodeChoice());
    card.resize(340, 174);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card, qiv::test::patienceMs));
    QivButton* refresh = card.header()->actionButton();
    const int fetches = nodes.exitIPFetches;
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTest::mouseClick(refresh, Qt::LeftButton);
    settle();
    EXPECT_EQ(nodes.exitIPFetches, fetches + 1);
    EXPECT_FALSE(refresh->isEnabled());
    advance(6s);
    EXPECT_TRUE(refresh->isEnabled());
    ASSERT_FALSE(card.rows().empty());
    EXPECT_EQ(card.rows().front().key, QStringLiteral("出口 IP"));
    EXPECT_EQ(card.rows().front().tone, NetworkRow::Tone::Success);
}

TEST_F(VPNHomeViewTest, RecentPlacesCallTheModelAndMarkTheCurrentOne) {
    // Nothing remembered: the automatic row, current, and the hint.
    {
        VPNHomeModel& m = reach(Reach::Idle);
        FrequentNodesCard card(m.nodeChoice());
        ASSERT_EQ(card.buttons().size(), 1u);
        EXPECT_TRUE(card.buttons()[0]->row().isAuto());
        EXPECT_EQ(card.buttons()[0]->row().title, QStringLiteral("自动极速"));
        ASSERT_NE(card.buttons()[0]->currentTag(), nullptr);
        EXPECT_EQ(card.buttons()[0]->currentTag()->text(), QStringLiteral("当前"));
        ASSERT_NE(card.hint(), nullptr);
        EXPECT_EQ(card.hint()->text(), QStringLiteral("连接过的国家、省份与服务器会显示在这里"));
        QTest::mouseClick(card.header()->actionButton(), Qt::LeftButton);
        EXPECT_EQ(navigations, std::vector<DesignFrame>{DesignFrame::M03});
    }
    // Remembered places: no hint; a click pins through the model.
    const QString longTitle = QStringLiteral("美国 · 加利福尼亚州 · 洛杉矶 · 圣莫尼卡海滩边上的一台很远的服务器");
    store.saveRecentNodes({RecentNodeEntry{"node", "jp1", "JP", "日本 · 东京 01"},
                           RecentNodeEntry{"country", "US", "US", longTitle.toStdString()}});
    VPNHomeModel& m = reach(Reach::Idle);
    FrequentNodesCard card(m.nodeChoice());
    card.resize(340, 400);
    const QImage grab = showAndGrab(card, QStringLiteral("vpn-home-frequent-nodes"));
    EXPECT_FALSE(grab.isNull());
    EXPECT_EQ(card.hint(), nullptr);
    const std::vector<FrequentNodeButton*> buttons = card.buttons();
    ASSERT_EQ(buttons.size(), VPNHomePresentation::frequentNodes(m.nodeChoice().state()).size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->row(), VPNHomePresentation::frequentNodes(m.nodeChoice().state())[i]);
        EXPECT_EQ(buttons[i]->currentTag() != nullptr,
                  VPNHomePresentation::frequentNodes(m.nodeChoice().state())[i].isCurrent);
        EXPECT_EQ(buttons[i]->height(), 45);
    }
    ASSERT_EQ(buttons.size(), 3u);
    // A long title is cut to the row, which keeps its height.
    const QLabel* title = buttons[2]->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), longTitle);
    const auto* shown = qobject_cast<const QivElidedLabel*>(title);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(buttons[2]->mapTo(&card, title->geometry().bottomRight()).x(), card.width());
    EXPECT_EQ(buttons[2]->height(), 45);
    nodes.pins.clear();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    advance(1s);
    ASSERT_EQ(nodes.pins.size(), 1u);
    EXPECT_EQ(nodes.pins[0], (PinTarget{PinScope::Node, "jp1"}));
}

TEST_F(VPNHomeViewTest, LayoutGeometry) {
    VPNHomeModel& m = reach(Reach::Connecting);
    {
        VPNHomeView view(m.connection(), m.nodeChoice(), false);
        view.resize(1120, 760);
        showAndGrab(view, QStringLiteral("vpn-home-two-columns"));
        EXPECT_EQ(view.rightColumn()->width(), 340);
        EXPECT_EQ(view.heroCard()->width(), 1120 - 340 - 20);
        EXPECT_EQ(view.heroCard()->height(), 760);
        EXPECT_EQ(view.rightColumn()->networkCard()->height(), 174);
        EXPECT_EQ(view.rightColumn()->frequentNodesCard()->geometry().top(), 174 + 16);
        EXPECT_EQ(view.rightColumn()->frequentNodesCard()->geometry().bottom(), 759);
        EXPECT_EQ(view.scrollArea(), nullptr);
        PowerRing* ring = view.heroCard()->powerRing();
        EXPECT_EQ(ring->size(), QSize(280, 280));
        EXPECT_EQ(ring->button()->geometry(), QRect(62, 62, 156, 156));
        ASSERT_NE(ring->connectingRing(), nullptr);
        EXPECT_EQ(ring->connectingRing()->geometry(), QRect(50, 50, 180, 180));
        EXPECT_EQ(view.heroCard()->nodePill()->height(), 46);
    }
    VPNHomeView stacked(m.connection(), m.nodeChoice(), true);
    stacked.resize(720, 760);
    showAndGrab(stacked, QStringLiteral("vpn-home-stacked"));
    ASSERT_NE(stacked.scrollArea(), nullptr);
    EXPECT_EQ(stacked.heroCard()->height(), 710);
    EXPECT_EQ(stacked.rightColumn()->geometry().top(), 710 + 20);
    EXPECT_GT(stacked.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(stacked.rightColumn()->networkCard()->height(), 174);
}

TEST_F(VPNHomeViewTest, TheConnectingRingTurnsOnlyWhileMotionIsAllowed) {
    VPNHomeModel& m = reach(Reach::Connecting);
    VPNHomeView view(m.connection(), m.nodeChoice(), false);
    view.resize(1120, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qiv::test::patienceMs));
    ConnectingRingStroke* ring = view.heroCard()->powerRing()->connectingRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isSpinning());
    VPNMotionEnabledKey::set(view, false);
    EXPECT_FALSE(ring->isSpinning());
    EXPECT_EQ(ring->rotation(), 0);
    VPNMotionEnabledKey::set(view, true);
    EXPECT_TRUE(ring->isSpinning());

    // Created while motion is off, it never starts.
    VPNMotionEnabledKey::set(view, false);
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    EXPECT_EQ(view.heroCard()->powerRing()->connectingRing(), nullptr);
    tunnel.report(VPNStatus::reasserting());
    settle();
    ConnectingRingStroke* again = view.heroCard()->powerRing()->connectingRing();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isSpinning());
    EXPECT_EQ(again->rotation(), 0);
}

}  // namespace
}  // namespace qiv::test
