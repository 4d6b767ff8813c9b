#include "CoreKit/BoundedText.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"
#include "VPNFeature/Views/Nodes/ServerListPageView.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include <QtGui/QAccessible>
#include <QtGui/QFontMetricsF>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
using ServerListTestCard = ServerListPageView::ServerCard;
using ServerListTestContent = ServerListPageView::Content;

constexpr QSize serverListTestWide(1100, 760);
constexpr QSize serverListTestStacked(760, 640);
constexpr int serverListTestInset = 12;

Node serverListTestNode(std::string id, std::string name, std::string country, std::string city, std::int64_t sort,
                        std::optional<LoadLevel> level = LoadLevel::Normal, bool available = true) {
    Node node;
    node.nodeId = std::move(id);
    node.name = std::move(name);
    node.countryCode = std::move(country);
    node.city = std::move(city);
    node.sort = sort;
    node.available = available;
    node.loadLevel = level;
    node.latencyMs = 40 + sort;
    node.loadPct = 30 + sort;
    node.routeType = node.countryCode == "CN" ? RouteType::InboundCN : RouteType::Outbound;
    return node;
}

CountrySummary serverListTestCountry(std::string code, const char* name, std::int64_t count) {
    CountrySummary country;
    country.countryCode = std::move(code);
    country.countryName = name;
    country.nodeCount = count;
    return country;
}

// Japan: five servers in two cities (one in maintenance, one unavailable
// without a load level); Guangdong: two; Shanghai: one; a mainland server of
// no province; one American server.
NodeCatalog serverListTestCatalog() {
    NodeCatalog catalog;
    catalog.countries = {serverListTestCountry("JP", "日本", 5), serverListTestCountry("CN", "中国大陆", 4),
                         serverListTestCountry("US", "美国", 1)};
    Node osaka = serverListTestNode("jp3", "关西 01", "JP", "Osaka", 3, LoadLevel::Full);
    osaka.cityName = "大阪";
    Node gz = serverListTestNode("gd1", "广州 01", "CN", "广州", 1);
    gz.provinceCode = "GD";
    Node sz = serverListTestNode("gd2", "深圳 01", "CN", "深圳", 2, LoadLevel::Busy);
    sz.provinceCode = "GD";
    Node sh = serverListTestNode("sh1", "上海 01", "CN", "上海", 1);
    sh.provinceCode = "SH";
    catalog.nodes = {
        serverListTestNode("jp2", "东京 02", "JP", "东京", 2, LoadLevel::Busy),
        serverListTestNode("jp1", "东京 01", "JP", "东京", 1),
        osaka,
        serverListTestNode("jp4", "东京 03", "JP", "东京", 4, LoadLevel::Maintenance),
        serverListTestNode("jp5", "JP-5", "JP", "大阪", 5, std::nullopt, false),
        gz,
        sz,
        sh,
        serverListTestNode("cn0", "北京 01", "CN", "北京", 9),
        serverListTestNode("us1", "纽约 01", "US", "纽约", 1),
    };
    return catalog;
}

const ServerListTarget& serverListTestJapan() {
    static const ServerListTarget target{"JP", std::nullopt, QStringLiteral("日本")};
    return target;
}

ServerListTarget serverListTestProvince(const char* code, const char* name) {
    return ServerListTarget{"CN", std::string(code), QStringLiteral("中国大陆 · ") + u8(name)};
}

ProvinceSummary serverListTestProvinceSummary(const char* code, const char* name) {
    ProvinceSummary province;
    province.provinceCode = code;
    province.name = name;
    province.nodeCount = 1;
    province.loadLevel = LoadLevel::Normal;
    return province;
}

// The page inside the page's inset, on the page colour, as the VPN page hosts it.
struct ServerListTestHost {
    QWidget window;
    ServerListPageView* page;

    ServerListTestHost(VPNNodeChoiceModel& nodeChoice, const ServerListTarget& target, bool stacked) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QivColors::Background::page.color());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(serverListTestInset, serverListTestInset, serverListTestInset, serverListTestInset);
        page = new ServerListPageView(nodeChoice, target, stacked, &window);
        layout->addWidget(page);
        window.resize(stacked ? serverListTestStacked : serverListTestWide);
    }

    // The pointer is put on the window's margin first, unless the picture
    // is of a hovered control: a pointer left over a card would lift it.
    QImage shoot(const QString& name, bool parksPointer = true) {
        if (parksPointer) {
            window.show();
            if (QTest::qWaitForWindowExposed(&window, qiv::test::patienceMs)) {
                QTest::mouseMove(&window, QPoint(2, 2));
                settle();
            }
        }
        return showAndGrab(window, QStringLiteral("vpn-server-list-") + name +
                                       (page->isStacked() ? QStringLiteral("-stacked") : QStringLiteral("-wide")));
    }

    QColor pixel(const QImage& shot, const QWidget& widget, QPointF at) const {
        const QPoint point = widget.mapTo(&window, at.toPoint());
        return shot.pixelColor(point * shot.devicePixelRatio());
    }
};

QColor serverListTestOver(QColor top, QColor bottom, double alpha) {
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

std::vector<std::string> serverListTestIds(const ServerListPageView& page) {
    std::vector<std::string> ids;
    for (const auto* card : page.cards()) ids.push_back(card->fields().node.nodeId);
    return ids;
}

QAbstractButton* serverListTestChip(const ServerListPageView& page, const char* title) {
    for (QAbstractButton* chip : page.chips())
        if (chip->text() == u8(title)) return chip;
    return nullptr;
}

void serverListTestClick(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
}

struct ServerListPageTest : VPNViewFixture {
    ~ServerListPageTest() override { finishInFlightWork(); }

    // A model whose catalogue is loaded (or has failed), with `pinned` as
    // the backend's pin; the list is not opened.
    void open(std::optional<PinnedScope> pinned = std::nullopt, bool loads = true) {
        finishInFlightWork();
        NodeCatalog catalog = serverListTestCatalog();
        catalog.pinned = std::move(pinned);
        if (catalog.pinned && catalog.pinned->scope == PinScope::Node) catalog.pinnedNodeId = catalog.pinned->nodeId;
        nodes.catalog = loads ? std::optional(catalog) : std::nullopt;
        build();
        runTask(model->nodeChoice().reloadCatalog());
        settle();
    }

    void openList(const ServerListTarget& target) {
        if (target.provinceCode) {
            model->nodeChoice().openServerList(serverListTestProvinceSummary(target.provinceCode->c_str(), "广东"));
        } else {
            model->nodeChoice().openServerList(serverListTestCountry(target.countryCode, "", 1));
        }
        settle();
    }
};

TEST_F(ServerListPageTest, EachContentInAWideAndAStackedWindow) {
    const QString subtitle5 = u8("5 台服务器 · 固定后出口 IP 稳定");
    struct Case {
        const char* name;
        std::function<void(ServerListPageTest&)> prepare;
        ServerListTarget target;
        ServerListTestContent content;
        QString subtitle;
        std::vector<std::string> cards;
        bool autoRow;
        int chips;
    } cases[] = {
        {"idle",
         [](ServerListPageTest& t) { t.build(); },
         serverListTestJapan(),
         ServerListTestContent::Placeholder,
         u8("0 台服务器 · 固定后出口 IP 稳定"),
         {},
         false,
         0},
        {"loading",
         [](ServerListPageTest& t) {
             t.nodes.catalog = serverListTestCatalog();
             t.nodes.catalogDelay = 5s;
             t.build();
             (void)begin(t.model->nodeChoice().reloadCatalog());
             settle();
         },
         serverListTestJapan(),
         ServerListTestContent::Placeholder,
         u8("0 台服务器 · 固定后出口 IP 稳定"),
         {},
         false,
         0},
        {"failed",
         [](ServerListPageTest& t) { t.open(std::nullopt, false); },
         serverListTestJapan(),
         ServerListTestContent::Failed,
         u8("0 台服务器 · 固定后出口 IP 稳定"),
         {},
         false,
         0},
        {"empty",
         [](ServerListPageTest& t) { t.open(); },
         ServerListTarget{"FR", std::nullopt, u8("法国")},
         ServerListTestContent::Empty,
         u8("0 台服务器 · 固定后出口 IP 稳定"),
         {},
         false,
         0},
        {"country",
         [](ServerListPageTest& t) { t.open(); },
         serverListTestJapan(),
         ServerListTestContent::List,
         subtitle5,
         {"jp1", "jp2", "jp3", "jp4", "jp5"},
         true,
         3},
        {"province",
         [](ServerListPageTest& t) { t.open(); },
         serverListTestProvince("GD", "广东"),
         ServerListTestContent::List,
         u8("2 台服务器 · 固定后出口 IP 稳定"),
         {"gd1", "gd2"},
         true,
         3},
        {"province-one-server",
         [](ServerListPageTest& t) { t.open(); },
         serverListTestProvince("SH", "上海"),
         ServerListTestContent::List,
         u8("1 台服务器 · 固定后出口 IP 稳定"),
         {"sh1"},
         false,
         0},
        {"mainland-country",
         [](ServerListPageTest& t) { t.open(); },
         ServerListTarget{"CN", std::nullopt, u8("中国大陆")},
         ServerListTestContent::List,
         u8("4 台服务器 · 固定后出口 IP 稳定"),
         {"gd1", "sh1", "gd2", "cn0"},
         true,
         5},
    };
    for (const Case& c : cases) {
        for (bool stacked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stacked ? " stacked" : " wide"));
            finishInFlightWork();
            model.reset();
            nodes.catalogDelay = 0s;
            c.prepare(*this);
            ServerListTestHost host(model->nodeChoice(), c.target, stacked);
            const QImage shot = host.shoot(QString::fromUtf8(c.name));
            ASSERT_FALSE(shot.isNull());
            ServerListPageView& page = *host.page;
            EXPECT_EQ(page.contentKind(), c.content);
            EXPECT_EQ(ServerListPresentation::content(places(), c.target), c.content);

            EXPECT_EQ(page.titleLabel()->text(), c.target.title);
            EXPECT_EQ(page.subtitleLabel()->text(), c.subtitle);
            EXPECT_EQ(page.headerBadge()->countryCode(), std::optional(c.target.countryCode));
            EXPECT_EQ(page.headerBadge()->badgeSize(), 44);
            EXPECT_EQ(page.backButton()->objectName(), QStringLiteral("vpn.serverList.back"));
            EXPECT_EQ(page.backButton()->text(), c.target.provinceCode ? u8("返回中国大陆省份") : u8("返回选择节点"));
            EXPECT_TRUE(page.backButton()->isVisible());

            EXPECT_EQ(page.placeholder()->isVisible(), c.content == ServerListTestContent::Placeholder);
            EXPECT_EQ(page.placeholder()->accessibleName(), u8("正在加载服务器"));
            EXPECT_EQ(page.failureMessage()->isVisible(), c.content == ServerListTestContent::Failed);
            EXPECT_EQ(page.retryButton()->isVisible(), c.content == ServerListTestContent::Failed);
            EXPECT_EQ(page.emptyLabel()->isVisible(), c.content == ServerListTestContent::Empty);
            EXPECT_EQ(page.emptyLabel()->text(), u8("暂无可用节点"));
            EXPECT_EQ(page.gridScroll()->isVisible(), c.content == ServerListTestContent::List);
            EXPECT_EQ(page.autoRow()->isVisible(), c.autoRow);
            EXPECT_EQ(page.chipBar()->isVisible(), c.chips > 0);
            EXPECT_EQ(int(page.chips().size()), c.chips);
            EXPECT_EQ(serverListTestIds(page), c.cards);
            for (const auto* card : page.cards()) EXPECT_TRUE(card->isVisible());
            EXPECT_EQ(page.note()->isVisible(), c.content == ServerListTestContent::List);
            EXPECT_EQ(page.note()->text(), u8("固定后每次都连接同一台服务器，出口 IP 稳定。"));
            EXPECT_EQ(page.pinText()->text(), u8("当前未固定") + c.target.title + u8("的服务器"));

            if (c.content == ServerListTestContent::Placeholder) {
                // Six grey cells, three a row, each 72 high.
                EXPECT_EQ(page.placeholder()->height(), 2 * 72 + 12);
                const int column = FlexibleGrid{}.columnWidth(page.placeholder()->width());
                for (int i = 0; i < 6; ++i) {
                    const QPointF centre(QRectF(FlexibleGrid{}.cell(i, page.placeholder()->width(), 72)).center());
                    EXPECT_TRUE(colorsClose(host.pixel(shot, *page.placeholder(), centre),
                                            QivColors::Background::page.color(), 1))
                        << i;
                }
                EXPECT_TRUE(colorsClose(host.pixel(shot, *page.placeholder(), {column + 6.0, 36}),
                                        QivColors::Background::card.color(), 1))
                    << "12 apart on the card";
            }
            if (c.content == ServerListTestContent::Failed) {
                EXPECT_EQ(page.failureMessage()->text(), places().catalogState.text());
                EXPECT_FALSE(page.failureMessage()->text().isEmpty());
                EXPECT_EQ(page.retryButton()->text(), u8("重试"));
                EXPECT_EQ(page.retryButton()->size(), QSize(120, 38));
            }
            if (c.content == ServerListTestContent::Empty) {
                // Centred in the room below the header.
                const QRect label =
                    QRect(page.emptyLabel()->mapTo(page.mainCard(), QPoint()), page.emptyLabel()->size());
                EXPECT_NEAR(label.center().x(), page.mainCard()->width() / 2, 2);
            }
            finishInFlightWork();
        }
    }
}

TEST_F(ServerListPageTest, ARetryAfterAFailedLoadGoesThroughLoadingToTheList) {
    open(std::nullopt, false);
    ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
    ASSERT_FALSE(host.shoot(QStringLiteral("retry-failed")).isNull());
    ASSERT_EQ(host.page->contentKind(), ServerListTestContent::Failed);
    const int loads = nodes.catalogLoads;

    nodes.catalog = serverListTestCatalog();
    nodes.catalogDelay = 2s;
    serverListTestClick(host.page->retryButton());
    EXPECT_EQ(nodes.catalogLoads, loads + 1);
    EXPECT_EQ(host.page->contentKind(), ServerListTestContent::Placeholder);
    EXPECT_TRUE(host.page->placeholder()->isVisible());
    ASSERT_FALSE(host.shoot(QStringLiteral("retry-loading")).isNull());

    advance(3s);
    EXPECT_EQ(host.page->contentKind(), ServerListTestContent::List);
    EXPECT_EQ(serverListTestIds(*host.page), (std::vector<std::string>{"jp1", "jp2", "jp3", "jp4", "jp5"}));
    ASSERT_FALSE(host.shoot(QStringLiteral("retry-loaded")).isNull());
}

TEST_F(ServerListPageTest, CityChipsFilterTheGridButNotTheCount) {
    open();
    openList(serverListTestJapan());
    ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
    ServerListPageView& page = *host.page;
    ASSERT_FALSE(host.shoot(QStringLiteral("chips-all")).isNull());
    const QString count = u8("5 台服务器 · 固定后出口 IP 稳定");

    struct Step {
        const char* chip;
        std::optional<QString> city;
        std::vector<std::string> cards;
    } steps[] = {
        {"大阪", u8("大阪"), {"jp3", "jp5"}},
        {"东京", u8("东京"), {"jp1", "jp2", "jp4"}},
        {"全部 5", std::nullopt, {"jp1", "jp2", "jp3", "jp4", "jp5"}},
    };
    std::vector<QString> titles;
    for (const auto* chip : page.chips()) titles.push_back(chip->text());
    EXPECT_EQ(titles, (std::vector<QString>{u8("全部 5"), u8("东京"), u8("大阪")}));
    EXPECT_TRUE(serverListTestChip(page, "全部 5")->isChecked()) << "all cities while the city is none";
    for (const Step& s : steps) {
        SCOPED_TRACE(s.chip);
        serverListTestClick(serverListTestChip(page, s.chip));
        EXPECT_EQ(page.city(), s.city);
        EXPECT_EQ(serverListTestIds(page), s.cards);
        EXPECT_EQ(page.subtitleLabel()->text(), count);
        for (QAbstractButton* chip : page.chips()) {
            const bool chosen = chip->text() == u8(s.chip);
            EXPECT_EQ(chip->isChecked(), chosen) << chip->text().toStdString();
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(chip);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(bool(element->state().checked), chosen) << chip->text().toStdString();
            EXPECT_EQ(element->text(QAccessible::Name), chip->text());
        }
        const QImage shot = host.shoot(QStringLiteral("chips-") + u8(s.chip).replace(' ', '-'));
        ASSERT_FALSE(shot.isNull());
        QAbstractButton* chosen = serverListTestChip(page, s.chip);
        QAbstractButton* other = serverListTestChip(page, s.city ? "全部 5" : "东京");
        // The chosen capsule on the brand gradient, the others on the page colour.
        EXPECT_FALSE(colorsClose(host.pixel(shot, *chosen, {4, 15}), QivColors::Background::page.color(), 8));
        EXPECT_TRUE(colorsClose(host.pixel(shot, *other, {6, 15}), QivColors::Background::page.color(), 1));
    }

    // The city survives a model update; a new page starts without it.
    serverListTestClick(serverListTestChip(page, "大阪"));
    NodeCatalog faster = serverListTestCatalog();
    faster.nodes[2].latencyMs = 12;
    nodes.catalog = faster;
    runTask(model->nodeChoice().reloadCatalog());
    settle();
    EXPECT_EQ(page.city(), u8("大阪"));
    EXPECT_EQ(serverListTestIds(page), (std::vector<std::string>{"jp3", "jp5"}));
    EXPECT_EQ(page.card("jp3")->fields().node.latencyMs, 12);
    ServerListTestHost fresh(model->nodeChoice(), serverListTestJapan(), false);
    EXPECT_EQ(fresh.page->city(), std::nullopt);
    EXPECT_EQ(fresh.page->cards().size(), 5u);
}

TEST_F(ServerListPageTest, AChosenCityThatLeavesTheListNoLongerHidesIt) {
    open();
    ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
    ASSERT_FALSE(host.shoot(QStringLiteral("city-before")).isNull());
    serverListTestClick(serverListTestChip(*host.page, "大阪"));
    ASSERT_EQ(serverListTestIds(*host.page), (std::vector<std::string>{"jp3", "jp5"}));

    // Osaka's servers go: one city left, no chips, so nothing could clear the filter.
    NodeCatalog tokyoOnly = serverListTestCatalog();
    std::erase_if(tokyoOnly.nodes, [](const Node& node) { return node.nodeId == "jp3" || node.nodeId == "jp5"; });
    nodes.catalog = tokyoOnly;
    runTask(model->nodeChoice().reloadCatalog());
    settle();
    EXPECT_TRUE(host.page->chips().empty());
    EXPECT_FALSE(host.page->chipBar()->isVisible());
    EXPECT_EQ(serverListTestIds(*host.page), (std::vector<std::string>{"jp1", "jp2", "jp4"}));
    ASSERT_FALSE(host.shoot(QStringLiteral("city-gone")).isNull());

    // Back again: the page still holds the city, and filters by it.
    nodes.catalog = serverListTestCatalog();
    runTask(model->nodeChoice().reloadCatalog());
    settle();
    EXPECT_EQ(host.page->city(), u8("大阪"));
    EXPECT_EQ(serverListTestIds(*host.page), (std::vector<std::string>{"jp3", "jp5"}));
    EXPECT_TRUE(serverListTestChip(*host.page, "大阪")->isChecked());
}

TEST_F(ServerListPageTest, CardsShowNameMarkSubtitleCityAndAvailability) {
    open(PinnedScope{PinScope::Node, "jp2", {}, {}});
    ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
    const QImage shot = host.shoot(QStringLiteral("cards"));
    ASSERT_FALSE(shot.isNull());
    const QColor white = QivColors::Background::card.color();
    const QColor page = QivColors::Background::page.color();

    struct Expect {
        const char* id;
        const char* subtitle;
        std::optional<const char*> city;
        ServerListTestCard::Mark mark;
        QivColorToken dot;
        bool selectable;
        const char* spoken;
    } expects[] = {
        {"jp1", "41ms · 负载 31%", std::nullopt, ServerListTestCard::Mark::Dot, QivColors::Text::success, true,
         "东京 01，41ms · 负载 31%"},
        {"jp2", "42ms · 负载 32% · 较忙", std::nullopt, ServerListTestCard::Mark::Pinned, QivColors::Text::warning,
         true, "东京 02，42ms · 负载 32% · 较忙，已固定"},
        {"jp3", "43ms · 负载 33% · 繁忙", "大阪", ServerListTestCard::Mark::Dot, QivColors::Text::danger, true,
         "关西 01，43ms · 负载 33% · 繁忙"},
        {"jp4", "44ms · 负载 34% · 维护中", std::nullopt, ServerListTestCard::Mark::Dot, QivColors::Text::tertiary,
         false, "东京 03，44ms · 负载 34% · 维护中，不可选"},
        {"jp5", "45ms · 负载 35%", "大阪", ServerListTestCard::Mark::Dot, QivColors::Text::tertiary, false,
         "JP-5，45ms · 负载 35%，不可选"},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.id);
        ServerListTestCard* card = host.page->card(e.id);
        ASSERT_NE(card, nullptr);
        const Node& node = card->fields().node;
        EXPECT_EQ(ServerListPresentation::cardSubtitle(node), u8(e.subtitle));
        EXPECT_EQ(ServerListTestCard::cityLine(node), e.city ? std::optional(u8(*e.city)) : std::nullopt);
        EXPECT_EQ(card->parts().city.has_value(), e.city.has_value());
        EXPECT_EQ(card->mark(), e.mark);
        EXPECT_EQ(ServerListTestCard::loadColour(node), e.dot);
        EXPECT_EQ(card->isEnabled(), e.selectable);
        EXPECT_EQ(ServerListTestCard::opacity(node), e.selectable ? 1.0 : 0.5);
        EXPECT_EQ(card->accessibleName(), u8(e.spoken));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(card);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), u8(e.spoken));
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->childCount(), 0) << "one element";
        EXPECT_FALSE(card->spinner()->isVisible());

        // Fill and dot as drawn, at half opacity for a server that cannot be chosen.
        const bool pinned = e.mark == ServerListTestCard::Mark::Pinned;
        const double alpha = e.selectable ? 1.0 : 0.5;
        const QColor fill = serverListTestOver(
            (pinned ? QivColors::Background::brandTint : QivColors::Background::page).color(), white, alpha);
        EXPECT_TRUE(colorsClose(host.pixel(shot, *card, {6, card->height() / 2.0}), fill, 2));
        // Left edge: the pinned server's brand border, else its fill.
        const QColor edge = pinned ? QivColors::Brand::focus.color() : fill;
        EXPECT_TRUE(colorsClose(host.pixel(shot, *card, {0, card->height() / 2.0}), edge, pinned ? 40 : 2));
        if (e.mark == ServerListTestCard::Mark::Dot) {
            EXPECT_TRUE(colorsClose(host.pixel(shot, *card, card->parts().mark.center()),
                                    serverListTestOver(e.dot.color(), fill, alpha), 3));
        }
    }
    EXPECT_EQ(host.page->card("jp2")->parts().mark.size(), QSizeF(16, 16));
    EXPECT_EQ(host.page->card("jp1")->parts().mark.size(), QSizeF(7, 7));
    EXPECT_TRUE(colorsClose(host.pixel(shot, *host.page->card("jp1"), {6, 36}), page, 1));

    // A press on one that cannot be chosen does nothing.
    serverListTestClick(host.page->card("jp4"));
    serverListTestClick(host.page->card("jp5"));
    EXPECT_TRUE(nodes.pins.empty());
    EXPECT_EQ(places().pinningId, std::nullopt);
}

// A city a peer named over several lines reads on its card's one line as its
// chip reads it, not as its first line alone.
TEST_F(ServerListPageTest, ACityNamedOverLinesReadsOnItsCardAsOnItsChip) {
    open();
    openList(serverListTestJapan());
    struct Case {
        const char* name;
        std::string city;
    } cases[] = {
        {"line break", "城\n市"},
        {"breaks and a tab", "城\r\n\n市\t中心"},
        {"line break and no end", "城\n市" + std::string(3000, 'w')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeCatalog catalog = serverListTestCatalog();
        catalog.nodes[2].cityName = c.city;  // jp3, the only server of its city
        nodes.catalog = catalog;
        runTask(model->nodeChoice().reloadCatalog());
        settle();
        ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
        const QImage shot = host.shoot(QStringLiteral("city-lines-") + QString::fromUtf8(c.name).replace(' ', '-'));
        ASSERT_FALSE(shot.isNull());
        ServerListTestCard* card = host.page->card("jp3");
        ASSERT_NE(card, nullptr);
        const std::optional<QString> line = ServerListTestCard::cityLine(card->fields().node);
        ASSERT_TRUE(line.has_value());
        EXPECT_FALSE(line->contains(QLatin1Char('\n')) || line->contains(QLatin1Char('\r')) ||
                     line->contains(QLatin1Char('\t')));
        EXPECT_TRUE(line->startsWith(u8("城")));
        EXPECT_TRUE(line->contains(u8("市")));
        EXPECT_LE(line->size(), nameBound.units + 1);
        EXPECT_NE(serverListTestChip(*host.page, line->toUtf8().constData()), nullptr) << "the chip reads the same";
        EXPECT_EQ(card->height(), host.page->card("jp5")->height()) << "one line of city, as a plain one";
        // Ink past the first character on the city's line: more than "城" is drawn there.
        ASSERT_TRUE(card->parts().city.has_value());
        const QRectF city = *card->parts().city;
        const QColor fill = QivColors::Background::page.color();
        const double em = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(u8("城"));
        int inked = 0;
        for (double x = city.left() + 1.5 * em; x < city.left() + 3.5 * em; x += 1)
            for (double y = city.top(); y < city.bottom(); y += 1)
                if (!colorsClose(host.pixel(shot, *card, {x, y}), fill, 24)) ++inked;
        EXPECT_GT(inked, 4);
    }
}

TEST_F(ServerListPageTest, AServerPinInFlightDisablesEveryPinControlAndSpinsOnlyItsCard) {
    open();
    openList(serverListTestJapan());
    nodes.pinDelay = 10s;
    ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
    ServerListPageView& page = *host.page;
    ASSERT_FALSE(host.shoot(QStringLiteral("pin-before")).isNull());
    EXPECT_EQ(page.pinText()->text(), u8("当前未固定日本的服务器"));

    serverListTestClick(page.card("jp3"));
    ASSERT_EQ(places().pinningId, u8("node:jp3"));
    const QImage during = host.shoot(QStringLiteral("pin-server-in-flight"));
    ASSERT_FALSE(during.isNull());
    for (const auto* card : page.cards()) {
        SCOPED_TRACE(card->fields().node.nodeId);
        const bool pinning = card->fields().node.nodeId == "jp3";
        EXPECT_EQ(card->fields().isPinning, pinning);
        EXPECT_TRUE(card->fields().disabled);
        EXPECT_FALSE(card->isEnabled());
        EXPECT_EQ(card->mark(), pinning ? ServerListTestCard::Mark::Spinner : ServerListTestCard::Mark::Dot);
        EXPECT_EQ(card->spinner()->isVisible(), pinning);
        EXPECT_EQ(card->isSpinning(), pinning);
    }
    EXPECT_FALSE(page.autoRow()->isEnabled());
    EXPECT_EQ(page.autoRow()->mark(), ServerListPageView::AutoRow::Mark::None);
    EXPECT_FALSE(page.autoRow()->spinner()->isVisible());
    // Chips and the back button are no pin controls.
    EXPECT_TRUE(page.chips().front()->isEnabled());
    EXPECT_TRUE(page.backButton()->isEnabled());

    // Disabled: presses now start nothing.
    serverListTestClick(page.card("jp1"));
    serverListTestClick(page.autoRow());
    EXPECT_EQ(nodes.pins, (std::vector<std::optional<PinTarget>>{PinTarget{PinScope::Node, "jp3"}}));

    advance(11s);
    EXPECT_EQ(places().pinningId, std::nullopt);
    ServerListTestCard* pinned = page.card("jp3");
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->mark(), ServerListTestCard::Mark::Pinned);
    EXPECT_FALSE(pinned->spinner()->isVisible());
    EXPECT_EQ(ServerListTestCard::nameColour(pinned->fields()), QivColors::Text::brand);
    for (const auto* card : page.cards())
        EXPECT_EQ(card->isEnabled(), ServerListTestCard::isSelectable(card->fields().node));
    EXPECT_TRUE(page.autoRow()->isEnabled());
    EXPECT_EQ(page.pinText()->text(), u8("当前固定：日本 · 关西 01"));
    const QImage after = host.shoot(QStringLiteral("pin-server-done"));
    ASSERT_FALSE(after.isNull());
    EXPECT_TRUE(colorsClose(host.pixel(after, *pinned, {6, pinned->height() / 2.0}),
                            QivColors::Background::brandTint.color(), 1));
    // A pinned server's notice closes the list in the model.
    EXPECT_EQ(places().serverList, std::nullopt);
    EXPECT_EQ(state().toastMessage, u8("已固定 关西 01，该线路繁忙，速度可能受影响"));
}

TEST_F(ServerListPageTest, TheAutomaticRowPinsThePlaceAndFollowsThePin) {
    for (const ServerListTarget& target : {serverListTestJapan(), serverListTestProvince("GD", "广东")}) {
        SCOPED_TRACE(target.title.toStdString());
        open(PinnedScope{PinScope::Node, "us1", {}, {}});
        nodes.pins.clear();
        openList(target);
        ASSERT_EQ(places().serverList, target);
        nodes.pinDelay = 10s;
        ServerListTestHost host(model->nodeChoice(), target, true);
        ServerListPageView& page = *host.page;
        ServerListPageView::AutoRow& row = *page.autoRow();
        const QString suffix = target.provinceCode ? QStringLiteral("-province") : QStringLiteral("-country");
        const QImage before = host.shoot(QStringLiteral("auto-before") + suffix);
        ASSERT_FALSE(before.isNull());
        EXPECT_EQ(row.titleLabel()->text(), u8("自动选择延迟最低的服务器"));
        EXPECT_EQ(row.subtitleLabel()->text(), u8("由服务端在") + target.title + u8("的可用服务器中选择"));
        EXPECT_EQ(row.badge()->variant(), FlagBadge::Variant::Automatic);
        EXPECT_EQ(row.badge()->badgeSize(), 34);
        EXPECT_EQ(row.height(), 58);
        EXPECT_FALSE(row.isSelected());
        EXPECT_EQ(row.accessibleName(), u8("自动选择延迟最低的服务器"));
        EXPECT_TRUE(colorsClose(host.pixel(before, row, {8, 29}), QivColors::Background::card.color(), 1));
        // Pinned to a server in another country: named with its own country.
        EXPECT_EQ(page.pinText()->text(), u8("当前固定：美国 · 纽约 01"));

        serverListTestClick(&row);
        ASSERT_EQ(places().pinningId, ServerListPresentation::autoPinningId(target));
        ASSERT_FALSE(host.shoot(QStringLiteral("auto-in-flight") + suffix).isNull());
        EXPECT_EQ(row.mark(), ServerListPageView::AutoRow::Mark::Spinner);
        EXPECT_TRUE(row.spinner()->isVisible());
        EXPECT_TRUE(row.spinner()->isSpinning());
        EXPECT_FALSE(row.checkMark()->isVisible());
        EXPECT_FALSE(row.isEnabled());
        for (const auto* card : page.cards()) {
            EXPECT_FALSE(card->isEnabled());
            EXPECT_FALSE(card->spinner()->isVisible());
        }

        advance(11s);
        EXPECT_EQ(places().pinningId, std::nullopt);
        EXPECT_EQ(nodes.pins, (std::vector<std::optional<PinTarget>>{target.scopeTarget()}));
        EXPECT_TRUE(row.isSelected());
        EXPECT_EQ(row.mark(), ServerListPageView::AutoRow::Mark::Selected);
        EXPECT_TRUE(row.checkMark()->isVisible());
        EXPECT_EQ(row.accessibleName(), u8("自动选择延迟最低的服务器，已选中"));
        EXPECT_EQ(page.pinText()->text(), u8("当前固定：") + target.title + u8("（自动选择服务器）"));
        for (const auto* card : page.cards()) EXPECT_NE(card->mark(), ServerListTestCard::Mark::Pinned);
        const QImage after = host.shoot(QStringLiteral("auto-done") + suffix);
        ASSERT_FALSE(after.isNull());
        EXPECT_TRUE(colorsClose(host.pixel(after, row, {8, 29}), QivColors::Background::brandTint.color(), 1));
        EXPECT_TRUE(colorsClose(host.pixel(after, row, {0, 29}), QivColors::Brand::focus.color(), 40));
        EXPECT_EQ(state().toastMessage, u8("已固定 ") + target.title + u8("，自动选择延迟最低的服务器"));
        finishInFlightWork();
    }
}

TEST_F(ServerListPageTest, TheAutomaticRowIsSelectedOnlyByThePinOfItsOwnPlace) {
    struct Case {
        const char* name;
        PinnedScope pinned;
        ServerListTarget target;
        bool selected;
    } cases[] = {
        {"country pin, its country", {PinScope::Country, {}, "JP", {}}, serverListTestJapan(), true},
        {"country pin, another country", {PinScope::Country, {}, "US", {}}, serverListTestJapan(), false},
        {"province pin, its province", {PinScope::Province, {}, {}, "GD"}, serverListTestProvince("GD", "广东"), true},
        {"mainland pin, a province", {PinScope::Country, {}, "CN", {}}, serverListTestProvince("GD", "广东"), false},
        {"province pin, the mainland", {PinScope::Province, {}, {}, "GD"}, {"CN", std::nullopt, u8("中国大陆")}, false},
        {"node pin of its own", {PinScope::Node, "gd1", {}, {}}, serverListTestProvince("GD", "广东"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.pinned);
        ServerListTestHost host(model->nodeChoice(), c.target, false);
        ASSERT_FALSE(
            host.shoot(QStringLiteral("auto-selected-") + QString::fromUtf8(c.name).replace(' ', '-').remove(','))
                .isNull());
        EXPECT_EQ(host.page->autoRow()->isSelected(), c.selected);
        EXPECT_EQ(host.page->autoRow()->checkMark()->isVisible(), c.selected);
        if (c.pinned.scope == PinScope::Node) {
            EXPECT_EQ(host.page->card("gd1")->mark(), ServerListTestCard::Mark::Pinned);
            EXPECT_EQ(host.page->pinText()->text(), u8("当前固定：中国大陆 · 广州 01"));
        } else {
            EXPECT_EQ(host.page->pinText()->text(), c.selected
                                                        ? u8("当前固定：") + c.target.title + u8("（自动选择服务器）")
                                                        : u8("当前未固定") + c.target.title + u8("的服务器"));
        }
    }
}

TEST_F(ServerListPageTest, KeysReachTheCardsAndPinOne) {
    open();
    openList(serverListTestJapan());
    nodes.pinDelay = 10s;
    ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
    ASSERT_FALSE(host.shoot(QStringLiteral("keys")).isNull());
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window, qiv::test::patienceMs));
    ServerListTestCard* card = host.page->card("jp1");
    card->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(card->hasFocus());
    ASSERT_FALSE(host.shoot(QStringLiteral("keys-focused")).isNull());
    // Tab goes on to the next server, back tab returns.
    QTest::keyClick(card, Qt::Key_Tab);
    EXPECT_TRUE(host.page->card("jp2")->hasFocus());
    QTest::keyClick(host.page->card("jp2"), Qt::Key_Backtab);
    ASSERT_TRUE(card->hasFocus());
    QTest::keyClick(card, Qt::Key_Space);
    settle();
    EXPECT_EQ(places().pinningId, u8("node:jp1"));
    EXPECT_TRUE(card->spinner()->isVisible());
}

TEST_F(ServerListPageTest, TheBackButtonClosesItsList) {
    for (const ServerListTarget& target : {serverListTestJapan(), serverListTestProvince("GD", "广东")}) {
        SCOPED_TRACE(target.title.toStdString());
        open();
        openList(target);
        ASSERT_EQ(places().serverList, target);
        ServerListTestHost host(model->nodeChoice(), target, false);
        ASSERT_FALSE(host.shoot(target.provinceCode ? QStringLiteral("back-province") : QStringLiteral("back-country"))
                         .isNull());
        QAbstractButton* back = host.page->backButton();
        EXPECT_EQ(back->text(), target.provinceCode ? u8("返回中国大陆省份") : u8("返回选择节点"));
        EXPECT_EQ(back->accessibleName(), back->text());
        EXPECT_EQ(back->pos(), QPoint(20, 20));
        serverListTestClick(back);
        EXPECT_EQ(places().serverList, std::nullopt);
    }
}

TEST_F(ServerListPageTest, LeavingClosesOnlyTheListThePageShows) {
    open();
    const ServerListTarget japan = serverListTestJapan();
    openList(serverListTestProvince("GD", "广东"));
    ASSERT_TRUE(places().serverList.has_value());
    const ServerListTarget guangdong = *places().serverList;
    model->nodeChoice().closeServerList();

    // Destroyed while its list is open: closed.
    openList(japan);
    auto page = std::make_unique<ServerListPageView>(model->nodeChoice(), japan, false);
    page.reset();
    EXPECT_EQ(places().serverList, std::nullopt);

    // Another list opened while the page still exists, as the VPN page does
    // (the new page is built before the old one goes): the new list stays.
    openList(japan);
    page = std::make_unique<ServerListPageView>(model->nodeChoice(), japan, false);
    openList(guangdong);
    ASSERT_EQ(places().serverList, guangdong);
    page.reset();
    EXPECT_EQ(places().serverList, guangdong);

    // The back button of a page whose list is no longer open closes nothing.
    ServerListTestHost stale(model->nodeChoice(), japan, false);
    ASSERT_FALSE(stale.shoot(QStringLiteral("stale")).isNull());
    serverListTestClick(stale.page->backButton());
    EXPECT_EQ(places().serverList, guangdong);

    // The same list built again (a wider window) before the old page goes: it stays.
    auto first = std::make_unique<ServerListTestHost>(model->nodeChoice(), guangdong, false);
    ASSERT_FALSE(first->shoot(QStringLiteral("rebuilt-first")).isNull());
    first->page->hide();
    auto second = std::make_unique<ServerListTestHost>(model->nodeChoice(), guangdong, true);
    first.reset();
    settle();
    EXPECT_EQ(places().serverList, guangdong);

    // Hidden (the page going away) with no page left for the list: closed
    // once the change that hid it is done.
    ASSERT_FALSE(second->shoot(QStringLiteral("rebuilt-second")).isNull());
    second->page->hide();
    EXPECT_EQ(places().serverList, guangdong);
    settle();
    EXPECT_EQ(places().serverList, std::nullopt);
}

TEST_F(ServerListPageTest, GeometryWideAndStacked) {
    open(PinnedScope{PinScope::Node, "jp3", {}, {}});
    for (bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "stacked" : "wide");
        ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), stacked);
        ASSERT_FALSE(host.shoot(QStringLiteral("geometry")).isNull());
        ServerListPageView& page = *host.page;
        QWidget* main = page.mainCard();
        QWidget* side = page.pinCard();
        const int width = stacked ? page.frame()->scrollArea()->viewport()->width() : page.width();
        if (stacked) {
            EXPECT_EQ(main->geometry(), QRect(0, 0, width, 520));
            EXPECT_EQ(side->x(), 0);
            EXPECT_EQ(side->width(), width);
            EXPECT_EQ(side->y(), 540);
            QScrollBar* bar = page.frame()->scrollArea()->verticalScrollBar();
            EXPECT_GT(bar->maximum(), 0) << "the whole page scrolls";
            bar->setValue(bar->maximum());
            ASSERT_FALSE(host.shoot(QStringLiteral("geometry-scrolled")).isNull());
            EXPECT_EQ(side->mapTo(&host.window, QPoint(0, side->height())).y(),
                      page.frame()->scrollArea()->viewport()->mapTo(&host.window, QPoint(0, 0)).y() +
                          page.frame()->scrollArea()->viewport()->height())
                << "scrolled to the pin card's end";
            bar->setValue(0);
        } else {
            EXPECT_EQ(side->width(), 320);
            EXPECT_EQ(main->geometry(), QRect(0, 0, width - 340, page.height()));
            EXPECT_EQ(side->geometry().topLeft(), QPoint(width - 320, 0));
        }
        // Back button, then the header 14 below it, padded 20 in the card.
        EXPECT_EQ(page.backButton()->pos(), QPoint(20, 20));
        QWidget* header = page.titleLabel()->parentWidget();
        EXPECT_EQ(header->geometry().left(), 20);
        EXPECT_EQ(header->width(), main->width() - 40);
        EXPECT_EQ(header->y(), page.backButton()->geometry().bottom() + 1 + 14);
        EXPECT_EQ(page.headerBadge()->geometry().topLeft().x(), 16);
        EXPECT_EQ(page.titleLabel()->x(), 16 + 44 + 14);
        // The automatic row, the chips and the list 14 apart.
        const QRect autoRow(page.autoRow()->mapTo(main, QPoint()), page.autoRow()->size());
        const QRect chips(page.chipBar()->mapTo(main, QPoint()), page.chipBar()->size());
        const QRect list(page.gridScroll()->mapTo(main, QPoint()), page.gridScroll()->size());
        EXPECT_EQ(autoRow.top(), header->geometry().bottom() + 1 + 14);
        EXPECT_EQ(autoRow.width(), main->width() - 40);
        EXPECT_EQ(chips.top(), autoRow.bottom() + 1 + 14);
        EXPECT_EQ(chips.height(), 30);
        EXPECT_EQ(list.top(), chips.bottom() + 1 + 14);
        EXPECT_EQ(list.bottom(), main->height() - 20 - 1);

        // Three columns 12 apart; a row as high as its tallest card.
        const auto cards = page.cards();
        ASSERT_EQ(cards.size(), 5u);
        const int column = FlexibleGrid{}.columnWidth(page.grid()->width());
        for (std::size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(cards[i]->fields().node.nodeId);
            EXPECT_EQ(cards[i]->width(), column);
            EXPECT_EQ(cards[i]->x(), int(i % 3) * (column + 12));
        }
        EXPECT_EQ(ServerListTestCard::naturalHeight(cards[0]->fields().node), 72);
        EXPECT_EQ(ServerListTestCard::naturalHeight(cards[2]->fields().node), 14 + 17 + 6 + 14 + 6 + 14 + 14);
        EXPECT_EQ(cards[0]->height(), cards[2]->height()) << "jp3 carries its city";
        EXPECT_EQ(cards[3]->y(), cards[0]->height() + 12);
        EXPECT_EQ(cards[4]->height(), 85) << "jp5 carries its city";
        // The note 12 below the grid.
        EXPECT_EQ(page.note()->y(), page.grid()->geometry().bottom() + 1);
        EXPECT_EQ(page.note()->contentsMargins().top(), 12);
        // Name at the top left, the mark at the right edge, padded 14.
        const auto parts = cards[2]->parts();
        EXPECT_EQ(parts.name.topLeft(), QPointF(14, 14));
        EXPECT_EQ(parts.mark.right(), column - 14);
        EXPECT_GE(parts.mark.left() - parts.name.right(), 4);
        EXPECT_EQ(parts.subtitle.top(), 14 + 17 + 6);
        ASSERT_TRUE(parts.city.has_value());
        EXPECT_EQ(parts.city->top(), parts.subtitle.bottom() + 6);
        EXPECT_NEAR(QRectF(cards[2]->spinner()->geometry()).center().x(), parts.mark.center().x(), 1);
    }
}

TEST_F(ServerListPageTest, ManyServersScrollInsideTheMainCard) {
    NodeCatalog catalog = serverListTestCatalog();
    // Thirty servers in twelve more cities.
    for (int i = 10; i < 40; ++i)
        catalog.nodes.push_back(serverListTestNode("jp" + std::to_string(i), "节点 " + std::to_string(i), "JP",
                                                   "城市" + std::to_string(i % 12), i));
    nodes.catalog = catalog;
    build();
    runTask(model->nodeChoice().reloadCatalog());
    ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
    ASSERT_FALSE(host.shoot(QStringLiteral("many")).isNull());
    ServerListPageView& page = *host.page;
    // Only the cards in sight are made; scrolling reaches each of the 35.
    EXPECT_LT(page.cards().size(), 35u);
    std::vector<std::string> ids{"jp1", "jp2", "jp3", "jp4", "jp5"};
    for (int i = 10; i < 40; ++i) ids.push_back("jp" + std::to_string(i));
    for (const std::string& id : ids) {
        const ServerListTestCard* card = page.scrollToCard(id);
        ASSERT_NE(card, nullptr) << id;
        EXPECT_EQ(card->fields().node.nodeId, id);
        EXPECT_TRUE(card->isVisible()) << id;
    }
    EXPECT_EQ(page.subtitleLabel()->text(), u8("35 台服务器 · 固定后出口 IP 稳定"));
    QScrollBar* bar = page.gridScroll()->verticalScrollBar();
    bar->setValue(0);
    settle();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(page.mainCard()->height(), page.height()) << "the card keeps the page's height";
    // Fifteen chips go on to a second row rather than widen the card.
    ASSERT_EQ(page.chips().size(), 15u);
    EXPECT_EQ(page.chipBar()->height(), 30 + 8 + 30);
    EXPECT_EQ(page.chipBar()->width(), page.mainCard()->width() - 40);
    EXPECT_EQ(page.mainCard()->width(), page.width() - 340);
    for (const QAbstractButton* chip : page.chips()) {
        EXPECT_GE(chip->x(), 0);
        EXPECT_LE(chip->geometry().right(), page.chipBar()->width() - 1);
    }
    EXPECT_EQ(page.chips().back()->y(), 38);
    // The top stays: back button, header, automatic row and chips.
    bar->setValue(bar->maximum());
    ASSERT_FALSE(host.shoot(QStringLiteral("many-scrolled")).isNull());
    EXPECT_EQ(page.backButton()->pos(), QPoint(20, 20));
    EXPECT_TRUE(page.autoRow()->isVisible());
    // The note comes last, at the end of the scrolled list.
    const QWidget* viewport = page.gridScroll()->viewport();
    EXPECT_LE(page.note()->mapTo(viewport, QPoint(0, page.note()->height())).y(), viewport->height() + 1);
    EXPECT_GE(page.note()->mapTo(viewport, QPoint(0, 0)).y(), 0);
}

// However many cities the servers name, the chips stand in at most three
// rows that scroll, and only the chips of the rows in sight (and one beyond)
// are made: five cities and five thousand make as many rows of chips, also
// after scrolling and resizing; the last city's chip is reached by scrolling
// and filters the grid on a click, and a long name is cut.
TEST_F(ServerListPageTest, TheChipsMakeOnlyTheRowsInSight) {
    const int pitch = int(NodePageChip::height) + NodePageChipRows::spacing;
    const auto chipRows = [](const ServerListPageView& page) {
        std::set<int> tops;
        for (const auto* chip : page.chips()) tops.insert(chip->y());
        return int(tops.size());
    };
    for (const HostileCount& count : hostileCounts()) {
        SCOPED_TRACE(count.name);
        finishInFlightWork();
        NodeCatalog catalog;
        catalog.countries = {serverListTestCountry("JP", "日本", count.records)};
        for (int i = 0; i < count.records; ++i)
            catalog.nodes.push_back(serverListTestNode("n" + std::to_string(i), "节点 " + std::to_string(i), "JP",
                                                       i == 1 ? std::string(5000, 'W') : "城市 " + std::to_string(i),
                                                       i));
        nodes.catalog = catalog;
        build();
        runTask(model->nodeChoice().reloadCatalog());
        ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
        ASSERT_FALSE(host.shoot(QStringLiteral("chips-%1").arg(count.records)).isNull());
        ServerListPageView& page = *host.page;
        auto* bar = static_cast<NodePageChipRows*>(page.chipBar());
        ASSERT_EQ(bar->count(), count.records + 1) << "全部 and each city";
        EXPECT_LE(bar->height(), NodePageChipRows::shownRows * pitch - NodePageChipRows::spacing);
        EXPECT_LE(chipRows(page), NodePageChipRows::shownRows + 1);
        EXPECT_EQ(page.chips().front()->text(), QStringLiteral("全部 %1").arg(count.records));
        EXPECT_TRUE(page.chips().front()->isChecked());
        const QAbstractButton* longName = bar->chip(QString(5000, QLatin1Char('W')));
        ASSERT_NE(longName, nullptr);
        EXPECT_LE(longName->width(), int(NodePageChip::maximumTitleWidth + 2 * NodePageChip::padding) + 1);
        EXPECT_LE(longName->geometry().right(), bar->viewport()->width() - 1);

        // The last city: scrolled to, its chip is made in sight and filters the grid.
        QScrollBar* scroll = bar->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        settle();
        const QString lastCity = QStringLiteral("城市 %1").arg(count.records - 1);
        QAbstractButton* last = bar->chip(lastCity);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(bar->viewport()->rect().contains(QRect(last->mapTo(bar->viewport(), QPoint()), last->size())));
        EXPECT_LE(chipRows(page), NodePageChipRows::shownRows + 1);
        if (count.records > 200) EXPECT_EQ(bar->chip(QStringLiteral("all")), nullptr) << "a chip scrolled away goes";
        ASSERT_FALSE(host.shoot(QStringLiteral("chips-%1-end").arg(count.records)).isNull());
        serverListTestClick(last);
        EXPECT_EQ(page.city(), lastCity);
        ASSERT_EQ(serverListTestIds(page), std::vector<std::string>{"n" + std::to_string(count.records - 1)});
        ASSERT_NE(bar->chip(lastCity), nullptr);
        EXPECT_TRUE(bar->chip(lastCity)->isChecked());

        host.window.resize(serverListTestWide + QSize(200, 0));
        settle();
        EXPECT_LE(chipRows(page), NodePageChipRows::shownRows + 1);
        EXPECT_LE(bar->height(), NodePageChipRows::shownRows * pitch - NodePageChipRows::spacing);
        if (count.records > 200) EXPECT_LT(int(page.chips().size()), 200);
    }
}

// However many servers a peer lists, the grid makes only the cards in sight:
// five and five thousand make as many rows of cards as a view of one size
// shows, also after scrolling and resizing; the last server is reached by
// scrolling and pins on a click, and Tab goes from card to card down past the
// cards first in sight, Space pinning the one it reached.
// A peer may name two cities alike, or one with a line break and no end: a
// repeated id keeps its first chip (no second widget left untracked on every
// placing), and each title is one bounded line.
TEST(NodePageChipRowsTest, ARepeatedIdMakesOneChipAndTitlesAreBoundedNames) {
    NodePageChipRows rows([](const NodePageChipRows::Chip& chip, QWidget* parent) -> QAbstractButton* {
        return new QPushButton(chip.title, parent);
    });
    const QString endless = QStringLiteral("上海\n第二行") + QString(5000, QLatin1Char('w'));
    rows.setChips({{QStringLiteral("all"), QStringLiteral("全部")},
                   {QStringLiteral("all"), QStringLiteral("all")},
                   {QStringLiteral("long"), endless}});
    rows.resize(600, 200);
    rows.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows, qiv::test::patienceMs));
    for (const int width : {400, 700, 300, 600}) {
        rows.resize(width, 200);
        QApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows.widget()->findChildren<QAbstractButton*>().size(), 2);
    ASSERT_NE(rows.chip(QStringLiteral("all")), nullptr);
    EXPECT_EQ(rows.chip(QStringLiteral("all"))->text(), QStringLiteral("全部"));
    ASSERT_NE(rows.chip(QStringLiteral("long")), nullptr);
    const QString title = rows.chip(QStringLiteral("long"))->text();
    EXPECT_FALSE(title.contains(QLatin1Char('\n')));
    EXPECT_TRUE(title.endsWith(QStringLiteral("…")));
    EXPECT_LE(title.size(), nameBound.units + 1);
}

TEST_F(ServerListPageTest, TheGridMakesOnlyTheCardsInSight) {
    const auto rowsMade = [](const ServerListPageView& page) {
        std::set<int> tops;
        for (const auto* card : page.cards()) tops.insert(card->y());
        return int(tops.size());
    };
    std::vector<int> openedRows;
    for (const HostileCount& count : hostileCounts()) {
        SCOPED_TRACE(count.name);
        finishInFlightWork();
        NodeCatalog catalog;
        catalog.countries = {serverListTestCountry("JP", "日本", count.records)};
        for (int i = 0; i < count.records; ++i)
            catalog.nodes.push_back(
                serverListTestNode("n" + std::to_string(i), "节点 " + std::to_string(i), "JP", "东京", i));
        nodes.catalog = catalog;
        build();
        runTask(model->nodeChoice().reloadCatalog());
        ServerListTestHost host(model->nodeChoice(), serverListTestJapan(), false);
        ASSERT_FALSE(host.shoot(QStringLiteral("count-%1").arg(count.records)).isNull());
        ServerListPageView& page = *host.page;
        ASSERT_EQ(page.subtitleLabel()->text(), QStringLiteral("%1 台服务器 · 固定后出口 IP 稳定").arg(count.records));
        QScrollArea* area = page.gridScroll();
        const int pitch = 72 + FlexibleGrid{}.spacing;
        // The rows in sight, and one beyond each edge.
        const int inSight = area->viewport()->height() / pitch + 3;
        EXPECT_LE(rowsMade(page), inSight);
        EXPECT_LE(int(page.cards().size()), 3 * inSight);
        openedRows.push_back(rowsMade(page));

        // The last server: scrolled to, its card is made where it belongs and pins on a click.
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const std::string lastId = "n" + std::to_string(count.records - 1);
        ServerListTestCard* last = page.card(lastId);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->isVisible());
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(last->mapTo(area->viewport(), QPoint()), last->size())));
        EXPECT_EQ(last->x(), int((count.records - 1) % 3) * (FlexibleGrid{}.columnWidth(page.grid()->width()) + 12));
        EXPECT_LE(rowsMade(page), inSight);
        if (count.records > 20) EXPECT_EQ(page.card("n0"), nullptr) << "a card scrolled away goes";
        ASSERT_FALSE(host.shoot(QStringLiteral("count-%1-end").arg(count.records)).isNull());
        nodes.pinDelay = 2s;
        serverListTestClick(last);
        EXPECT_EQ(places().pinningId, u8("node:") + QString::fromStdString(lastId));
        advance(3s);
        EXPECT_EQ(places().pinningId, std::nullopt);
        ASSERT_EQ(nodes.pins.size(), 1u);
        EXPECT_EQ(nodes.pins.back(), (PinTarget{PinScope::Node, lastId}));

        // Tab goes from card to card, down past the cards first in sight.
        bar->setValue(0);
        settle();
        host.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window, patienceMs));
        ServerListTestCard* first = page.card("n0");
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::TabFocusReason);
        const int steps = std::min(count.records - 2, 14);
        for (int step = 1; step <= steps; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            ServerListTestCard* card = page.card("n" + std::to_string(step));
            ASSERT_NE(card, nullptr) << step;
            EXPECT_EQ(QApplication::focusWidget(), card) << step;
            EXPECT_TRUE(area->viewport()->rect().contains(QRect(card->mapTo(area->viewport(), QPoint()), card->size())))
                << step;
            EXPECT_LE(rowsMade(page), inSight + 1) << step;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(places().pinningId, u8("node:n") + QString::number(steps));
        ASSERT_FALSE(host.shoot(QStringLiteral("count-%1-keyboard").arg(count.records)).isNull());
        advance(3s);
        EXPECT_EQ(nodes.pins.size(), 2u);

        if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
        bar->setValue(0);
        host.window.resize(900, 700);
        settle();
        EXPECT_LE(rowsMade(page), area->viewport()->height() / pitch + 3);
        nodes.pins.clear();
        nodes.pinDelay = 0s;
    }
    ASSERT_EQ(openedRows.size(), 2U);
    EXPECT_EQ(openedRows[0], 2) << "five cards, two rows";
    EXPECT_GT(openedRows[1], 2) << "the view shows more than two rows";
}

TEST_F(ServerListPageTest, ALoneServerHasNoAutomaticRowButStillPins) {
    open();
    const ServerListTarget shanghai = serverListTestProvince("SH", "上海");
    ServerListTestHost host(model->nodeChoice(), shanghai, false);
    ASSERT_FALSE(host.shoot(QStringLiteral("alone")).isNull());
    EXPECT_FALSE(host.page->autoRow()->isVisible());
    EXPECT_FALSE(host.page->chipBar()->isVisible());
    ServerListTestCard* card = host.page->card("sh1");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->pos(), QPoint(0, 0));
    // Hovered: a border appears on the plain card.
    const QColor before = host.pixel(host.shoot(QStringLiteral("alone-plain")), *card, {0, 36});
    ASSERT_FALSE(card->isHovering());
    QTest::mouseMove(card, card->rect().center());
    // The enter event can trail the move on a busy machine.
    ASSERT_TRUE(spinUntil([&] { return card->isHovering(); }, std::chrono::seconds(2)));
    const QColor hovered = host.pixel(host.shoot(QStringLiteral("alone-hovered"), false), *card, {0, 36});
    EXPECT_TRUE(colorsClose(hovered, QivColors::Border::strong.color(), 40));
    EXPECT_FALSE(colorsClose(hovered, before, 4));
    nodes.pinDelay = 5s;
    serverListTestClick(card);
    EXPECT_EQ(places().pinningId, u8("node:sh1"));
    EXPECT_FALSE(card->isHovering() && card->isEnabled());
    advance(6s);
    EXPECT_EQ(nodes.pins, (std::vector<std::optional<PinTarget>>{PinTarget{PinScope::Node, "sh1"}}));
    EXPECT_EQ(card->mark(), ServerListTestCard::Mark::Pinned);
}

}  // namespace
}  // namespace qiv::test
