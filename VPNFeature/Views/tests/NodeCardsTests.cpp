#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DesignKit/Views/QivShrinkingLabel.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/RunTask.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Nodes/CurrentLineCard.h"
#include "VPNFeature/Views/Nodes/InboundCard.h"
#include "VPNFeature/Views/Nodes/StatCell.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include <QtGui/QFontMetricsF>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

enum class NodeCardsLine {
    Loading,
    DisconnectedAuto,
    DisconnectedInboundScope,
    ConnectedWithoutNode,
    ConnectedInboundNode,
    LongPlace
};

constexpr const char* nodeCardsLongCity = "圣克鲁斯德特内里费与拉斯帕尔马斯之间的一座很长名字的港口城市";

Node nodeCardsInboundNode() {
    Node node = nodeOf("cn1", "CN", RouteType::InboundCN);
    node.name = "上海 01";
    node.provinceName = "上海";
    node.latencyMs = 86;
    return node;
}

Node nodeCardsLongNode() {
    Node node = nodeOf("jp9", "JP");
    node.name = "东京 09";
    node.cityName = nodeCardsLongCity;
    node.latencyMs = 142;
    return node;
}

CountrySummary nodeCardsCountry(std::string code, std::optional<std::int64_t> provinces,
                                RouteType route = RouteType::Outbound) {
    CountrySummary country;
    country.countryCode = std::move(code);
    country.nodeCount = 3;
    country.routeType = route;
    country.hasAreas = provinces.has_value();
    country.provinceCount = provinces;
    return country;
}

struct NodeCardsTest : VPNViewFixture {
    std::vector<DesignFrame> navigations;

    // A fresh model brought to `line` through its real inputs: the stored
    // scope, the catalogue and what the tunnel reports.
    VPNHomeModel& reach(NodeCardsLine line) {
        store.saveLastScope(line == NodeCardsLine::DisconnectedInboundScope ? ProtectionScope::InboundCN
                            : line == NodeCardsLine::ConnectedInboundNode   ? ProtectionScope::Global
                                                                            : ProtectionScope::Rule);
        NodeCatalog catalog;
        catalog.countries = {nodeCardsCountry("JP", std::nullopt), nodeCardsCountry("CN", 31, RouteType::InboundCN)};
        catalog.nodes = {nodeOf("n1"), nodeCardsInboundNode(), nodeCardsLongNode()};
        nodes.catalog = catalog;
        const bool connected = line == NodeCardsLine::ConnectedWithoutNode ||
                               line == NodeCardsLine::ConnectedInboundNode || line == NodeCardsLine::LongPlace;
        tunnel.summary = runningSummary(line == NodeCardsLine::ConnectedInboundNode ? "cn1"
                                        : line == NodeCardsLine::LongPlace          ? "jp9"
                                                                                    : "gone");
        build();
        navigate = [this](DesignFrame frame) { navigations.push_back(frame); };
        if (line == NodeCardsLine::Loading) return *model;
        runTask(model->start());
        if (connected) tunnel.report(VPNStatus::connected(clock.now() - 65s));
        settle();
        return *model;
    }
};

CurrentLineCard& nodeCardsShow(CurrentLineCard& card, const QString& name) {
    card.resize(320, card.sizeHint().height());
    EXPECT_FALSE(showAndGrab(card, name).isNull());
    return card;
}

TEST_F(NodeCardsTest, CurrentLineInEachStateInAWindow) {
    struct Case {
        const char* name;
        NodeCardsLine line;
        NodePill::Kind pill;
        const char* title;  // none: the model's label of the active node's place
        std::optional<std::string> flag;
        const char* assigned;
        const char* latency;
        const char* route;
    } cases[] = {
        {"loading", NodeCardsLine::Loading, NodePill::Kind::Loading, "自动极速", std::nullopt, "连接后分配服务器", "--",
         "出海"},
        {"disconnected-auto", NodeCardsLine::DisconnectedAuto, NodePill::Kind::Auto, "自动极速", std::nullopt,
         "连接后分配服务器", "--", "出海"},
        {"disconnected-inbound-scope", NodeCardsLine::DisconnectedInboundScope, NodePill::Kind::Auto, "自动极速",
         std::nullopt, "连接后分配服务器", "--", "回国"},
        {"connected-without-node", NodeCardsLine::ConnectedWithoutNode, NodePill::Kind::Auto, "自动极速", std::nullopt,
         "已连接", "--", "出海"},
        {"connected-inbound-node", NodeCardsLine::ConnectedInboundNode, NodePill::Kind::Region, nullptr, "CN",
         "已分配 上海 01", "86ms", "回国"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VPNHomeModel& m = reach(c.line);
        const VPNConnectionState& s = m.state();
        ASSERT_EQ(VPNHomePresentation::nodePill(s, places()).kind(), c.pill);
        ASSERT_EQ(s.phase.is(VPNConnectionPhase::Kind::Connected),
                  c.line == NodeCardsLine::ConnectedWithoutNode || c.line == NodeCardsLine::ConnectedInboundNode);
        ASSERT_EQ(s.activeNode.has_value(), c.line == NodeCardsLine::ConnectedInboundNode);
        if (c.line == NodeCardsLine::ConnectedInboundNode) {
            // The node's route wins over a scope that says otherwise.
            ASSERT_EQ(s.scope, ProtectionScope::Global);
        }

        CurrentLineCard card(m.connection(), m.nodeChoice());
        nodeCardsShow(card, QStringLiteral("vpn-nodes-current-line-") + QString::fromLatin1(c.name));
        const QString title = c.title ? u8(c.title) : m.nodeChoice().placeLabel(*s.activeNode);
        EXPECT_EQ(card.titleLabel()->text(), title);
        if (!c.title) EXPECT_TRUE(title.contains(QStringLiteral("上海")));
        EXPECT_EQ(card.badge()->countryCode(), c.flag);
        EXPECT_EQ(card.badge()->variant() == FlagBadge::Variant::Automatic, !c.flag);
        EXPECT_EQ(card.assignedLabel()->text(), u8(c.assigned));
        EXPECT_EQ(card.latencyCell()->value(), u8(c.latency));
        EXPECT_EQ(card.latencyCell()->label(), QStringLiteral("参考延迟"));
        EXPECT_EQ(card.routeCell()->value(), u8(c.route));
        EXPECT_EQ(card.routeCell()->label(), QStringLiteral("线路"));
        EXPECT_EQ(card.latencyCell()->accessibleName(), u8(c.latency) + QStringLiteral("，参考延迟"));
        EXPECT_EQ(card.speedtestButton()->text(), QStringLiteral("网络测速"));
        EXPECT_EQ(card.speedtestButton()->toolTip(), QStringLiteral("测试当前网络的下载、上传速度与丢包"));
        EXPECT_EQ(card.findChild<QivButton*>(QStringLiteral("vpn.nodes.speedtest")), card.speedtestButton());
        EXPECT_EQ(card.findChild<QLabel*>()->text(), QStringLiteral("当前线路"));
    }
}

TEST_F(NodeCardsTest, CurrentLineGeometry) {
    VPNHomeModel& m = reach(NodeCardsLine::ConnectedInboundNode);
    CurrentLineCard card(m.connection(), m.nodeChoice());
    nodeCardsShow(card, QStringLiteral("vpn-nodes-current-line-geometry"));
    const auto* heading = card.findChild<QLabel*>();
    EXPECT_EQ(heading->geometry().topLeft(), QPoint(18, 18));
    EXPECT_EQ(heading->font().pixelSize(), 16);
    EXPECT_EQ(card.badge()->geometry(), QRect(18, card.badge()->y(), 44, 44));
    // The line's texts are taller than the badge, which sits in their middle.
    EXPECT_EQ(card.titleLabel()->y(), heading->geometry().bottom() + 1 + 14);
    const QRect texts = card.titleLabel()->geometry().united(card.assignedLabel()->geometry());
    EXPECT_LE(std::abs(card.badge()->geometry().center().y() - texts.center().y()), 1);
    EXPECT_EQ(card.titleLabel()->x(), 18 + 44 + 12);
    EXPECT_EQ(card.titleLabel()->font().pixelSize(), 19);
    EXPECT_EQ(card.assignedLabel()->font().pixelSize(), 12);
    EXPECT_EQ(card.assignedLabel()->y(), card.titleLabel()->geometry().bottom() + 1 + 2);
    EXPECT_EQ(card.titleLabel()->geometry().right(), 320 - 18 - 1);

    const QRect latency = card.latencyCell()->geometry();
    const QRect route = card.routeCell()->geometry();
    EXPECT_EQ(latency.height(), 58);
    EXPECT_EQ(route.height(), 58);
    EXPECT_EQ(latency.x(), 18);
    EXPECT_EQ(route.x(), latency.right() + 1 + 8);
    EXPECT_EQ(route.right(), 320 - 18 - 1);
    EXPECT_LE(std::abs(latency.width() - route.width()), 1);
    EXPECT_EQ(StatCell::shownValue(card.latencyCell()->value(), latency.width()).font.pixelSize(), 15);

    const QRect button = card.speedtestButton()->geometry();
    EXPECT_EQ(button, QRect(18, latency.bottom() + 1 + 14, 320 - 36, 38));
    EXPECT_EQ(button.bottom() + 1 + 18, card.height());
}

TEST_F(NodeCardsTest, ALongPlaceStaysOnOneLine) {
    VPNHomeModel& m = reach(NodeCardsLine::LongPlace);
    ASSERT_TRUE(m.state().activeNode.has_value());
    CurrentLineCard card(m.connection(), m.nodeChoice());
    nodeCardsShow(card, QStringLiteral("vpn-nodes-current-line-long-place"));
    QivElidedLabel& title = *card.titleLabel();
    EXPECT_TRUE(title.text().contains(u8(nodeCardsLongCity)));
    EXPECT_EQ(card.badge()->countryCode(), std::optional<std::string>("JP"));
    EXPECT_LT(title.height(), 2 * QFontMetrics(title.font()).lineSpacing());
    EXPECT_TRUE(title.shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(title.geometry().right(), 320 - 18 - 1);
    EXPECT_EQ(card.width(), 320);
    EXPECT_EQ(card.latencyCell()->value(), QStringLiteral("142ms"));
    EXPECT_EQ(card.assignedLabel()->text(), QStringLiteral("已分配 东京 09"));
}

TEST_F(NodeCardsTest, TheCardFollowsAConnectAndADisconnect) {
    VPNHomeModel& m = reach(NodeCardsLine::DisconnectedAuto);
    tunnel.summary = runningSummary("cn1");
    CurrentLineCard card(m.connection(), m.nodeChoice());
    nodeCardsShow(card, QStringLiteral("vpn-nodes-current-line-before-connect"));
    EXPECT_EQ(card.assignedLabel()->text(), QStringLiteral("连接后分配服务器"));
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    ASSERT_TRUE(m.state().activeNode.has_value());
    EXPECT_EQ(card.assignedLabel()->text(), QStringLiteral("已分配 上海 01"));
    EXPECT_EQ(card.latencyCell()->value(), QStringLiteral("86ms"));
    EXPECT_EQ(card.routeCell()->value(), QStringLiteral("回国"));
    EXPECT_EQ(card.badge()->countryCode(), std::optional<std::string>("CN"));
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_EQ(card.assignedLabel()->text(), QStringLiteral("连接后分配服务器"));
    EXPECT_EQ(card.latencyCell()->value(), QStringLiteral("--"));
    EXPECT_EQ(card.routeCell()->value(),
              m.state().scope == ProtectionScope::InboundCN ? QStringLiteral("回国") : QStringLiteral("出海"));
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("自动极速"));
}

TEST_F(NodeCardsTest, TheSpeedTestButtonAndTheProvinceLinkNavigate) {
    VPNHomeModel& m = reach(NodeCardsLine::DisconnectedAuto);
    CurrentLineCard line(m.connection(), m.nodeChoice());
    nodeCardsShow(line, QStringLiteral("vpn-nodes-current-line-click"));
    QTest::mouseClick(line.speedtestButton(), Qt::LeftButton);
    EXPECT_EQ(navigations, std::vector<DesignFrame>{DesignFrame::M31});

    InboundCard inbound(m.nodeChoice());
    inbound.resize(320, inbound.heightForWidth(320));
    ASSERT_FALSE(showAndGrab(inbound, QStringLiteral("vpn-nodes-inbound-click")).isNull());
    QTest::mouseClick(inbound.provinceLink(), Qt::LeftButton);
    EXPECT_EQ(navigations, (std::vector<DesignFrame>{DesignFrame::M31, DesignFrame::M04}));
}

TEST_F(NodeCardsTest, StatValuesShrinkToSeventyPercentBeforeTheyAreCut) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    // Widths as a share of the value's natural width.
    struct Case {
        const char* value;
        double share;
        bool shrinks;
        bool cut;
    } cases[] = {{"86ms", 1.5, false, false}, {"1234567ms", 0.8, true, false}, {"123456789012ms", 0.5, true, true}};
    const QFont number = QivTypography::number.font();
    std::vector<StatCell*> cells;
    for (const Case& c : cases) {
        auto* cell = new StatCell(u8(c.value), QStringLiteral("参考延迟"), &row);
        const double natural = QFontMetricsF(number).horizontalAdvance(u8(c.value));
        cell->setFixedWidth(int(std::ceil(natural * c.share)));
        layout->addWidget(cell);
        cells.push_back(cell);
    }
    ASSERT_FALSE(showAndGrab(row, QStringLiteral("vpn-nodes-stat-cells")).isNull());
    for (size_t i = 0; i < cells.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.value);
        EXPECT_EQ(cells[i]->value(), u8(c.value));
        const QivShrinkingLabel::Fit shown = StatCell::shownValue(cells[i]->value(), cells[i]->width());
        EXPECT_EQ(shown.font.pixelSize() < QivTypography::number.font().pixelSize(), c.shrinks);
        EXPECT_GE(shown.font.pixelSize(), 11);  // 70 % of 15, whole
        EXPECT_EQ(shown.text != u8(c.value), c.cut);
        if (c.cut) EXPECT_EQ(shown.font.pixelSize(), 11);
        EXPECT_LE(QFontMetricsF(shown.font).horizontalAdvance(shown.text), cells[i]->width());
        EXPECT_EQ(cells[i]->height(), 58);
        EXPECT_EQ(cells[i]->accessibleName(), u8(c.value) + QStringLiteral("，参考延迟"));
    }
}

TEST_F(NodeCardsTest, InboundCardLinkByTheCatalogue) {
    struct Case {
        const char* name;
        std::optional<std::vector<CountrySummary>> countries;  // none: no catalogue
        const char* link;
    } cases[] = {
        {"with-count", std::vector{nodeCardsCountry("JP", std::nullopt), nodeCardsCountry("CN", 31)},
         "查看 31 个省份 →"},
        {"without-count", std::vector{nodeCardsCountry("CN", std::nullopt)}, "查看省份 →"},
        {"first-cn-counts", std::vector{nodeCardsCountry("CN", std::nullopt), nodeCardsCountry("CN", 12)},
         "查看省份 →"},
        {"no-cn", std::vector{nodeCardsCountry("JP", std::nullopt)}, "查看省份 →"},
        {"no-catalogue", std::nullopt, "查看省份 →"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.countries) {
            nodes.catalog = NodeCatalog{};
            nodes.catalog->countries = *c.countries;
        } else {
            nodes.catalog.reset();
        }
        build();
        runTask(model->start());
        settle();
        ASSERT_EQ(places().catalog.has_value(), c.countries.has_value());
        EXPECT_EQ(InboundCard::provinceLinkTitle(places()), u8(c.link));

        InboundCard card(model->nodeChoice());
        card.resize(320, card.heightForWidth(320));
        ASSERT_FALSE(showAndGrab(card, QStringLiteral("vpn-nodes-inbound-") + QString::fromLatin1(c.name)).isNull());
        EXPECT_EQ(card.provinceLink()->text(), u8(c.link));
        EXPECT_EQ(card.findChild<QivButton*>(QStringLiteral("vpn.nodes.provinces")), card.provinceLink());
        EXPECT_EQ(card.provinceLink()->buttonStyle(), QivButtonStyle::link(QivColors::Brand::focus));
    }
}

TEST_F(NodeCardsTest, InboundCardGeometryAndTexts) {
    nodes.catalog = NodeCatalog{};
    build();
    runTask(model->start());
    settle();
    InboundCard card(model->nodeChoice());
    card.resize(320, card.heightForWidth(320));
    ASSERT_FALSE(showAndGrab(card, QStringLiteral("vpn-nodes-inbound-geometry")).isNull());
    const auto* badge = card.findChild<FlagBadge*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->countryCode(), std::optional<std::string>("CN"));
    EXPECT_EQ(badge->geometry(), QRect(18, 18, 32, 32));
    QLabel* title = nullptr;
    for (QLabel* label : card.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("海外用户 · 回国线路")) title = label;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x(), 18 + 32 + 10);
    EXPECT_EQ(title->font().pixelSize(), 16);

    QLabel& description = *card.description();
    EXPECT_EQ(description.text(), QStringLiteral("为身在海外、需要访问中国大陆服务的用户提供，可按省份选择出口。"));
    EXPECT_TRUE(description.wordWrap());
    EXPECT_EQ(description.x(), 18);
    EXPECT_EQ(description.y(), badge->geometry().bottom() + 1 + 10);
    EXPECT_EQ(description.width(), 320 - 36);
    // It wraps at this width, and every line is shown.
    const QFontMetrics metrics(description.font());
    EXPECT_GT(metrics.horizontalAdvance(description.text()), description.width());
    EXPECT_GE(description.height(), description.heightForWidth(description.width()));
    EXPECT_GE(description.height(), 2 * metrics.height());

    const QRect link = card.provinceLink()->geometry();
    EXPECT_EQ(link.x(), 18);
    EXPECT_EQ(link.y(), description.geometry().bottom() + 1 + 10);
    EXPECT_LT(link.width(), 320 - 36);
    EXPECT_EQ(link.bottom() + 1 + 18, card.height());
}

}  // namespace
}  // namespace qiv::test
