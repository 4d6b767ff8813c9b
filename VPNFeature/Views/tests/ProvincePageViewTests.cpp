#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "TestSupport/Gui/PixelComparison.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/VPNMotionEnabledKey.h"
#include "VPNFeature/Views/Nodes/ProvinceCard.h"
#include "VPNFeature/Views/Nodes/ProvincePageView.h"
#include "VPNFeature/Views/Nodes/StatCell.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

ProvinceSummary provincePageTestProvince(std::string code, const char* name, std::int64_t nodes,
                                         std::optional<std::int64_t> ms, LoadLevel level = LoadLevel::Normal) {
    return ProvinceSummary{std::move(code), name, nodes, ms, level};
}

// East: Shanghai, Zhejiang, Jiangsu; south (no name of its own): Guangdong,
// Guangxi (no nodes), Fujian (full); north: Beijing, Hebei (maintenance).
// Guangdong is the fastest selectable province. The server's counts are
// not those of the lists.
NodeAreas provincePageTestAreas() {
    NodeAreas areas;
    areas.countryCode = "CN";
    areas.provinceCount = 31;
    areas.nodeCount = 120;
    areas.areas = {
        AreaSummary{AreaCode::East,
                    "华东",
                    {provincePageTestProvince("SH", "上海", 4, 60),
                     provincePageTestProvince("ZJ", "浙江", 3, std::nullopt, LoadLevel::Busy),
                     provincePageTestProvince("JS", "江苏", 2, 35)}},
        AreaSummary{AreaCode::South,
                    "",
                    {provincePageTestProvince("GD", "广东", 8, 28), provincePageTestProvince("GX", "广西", 0, 45),
                     provincePageTestProvince("FJ", "福建", 5, 90, LoadLevel::Full)}},
        AreaSummary{AreaCode::North,
                    "华北",
                    {provincePageTestProvince("BJ", "北京", 6, 48),
                     provincePageTestProvince("HE", "河北", 3, 70, LoadLevel::Maintenance)}},
    };
    return areas;
}

// Many provinces in one area, for a grid taller than the page.
NodeAreas provincePageTestManyAreas() {
    NodeAreas areas;
    areas.countryCode = "CN";
    areas.provinceCount = 31;
    areas.nodeCount = 120;
    AreaSummary east{AreaCode::East, "华东", {}};
    for (int i = 0; i < 31; ++i)
        east.provinces.push_back(provincePageTestProvince("P" + std::to_string(i), "省份", 3, 40 + i));
    areas.areas = {east};
    return areas;
}

Node provincePageTestNode(std::string id, std::string province, std::string city) {
    Node node = nodeOf(std::move(id), "CN", RouteType::InboundCN);
    node.available = true;
    node.provinceCode = std::move(province);
    node.city = std::move(city);
    return node;
}

// A click (or a double click) as the window system delivers it, at a point
// of `target`: through the window, so a right click also asks for the menu
// and the second click of two reads as a double click.
void provincePageTestMouse(QWidget& target, Qt::MouseButton button, QPoint at, bool twice = false) {
    QWindow* window = target.window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint inWindow = target.mapTo(target.window(), at);
    if (twice)
        QTest::mouseDClick(window, button, {}, inWindow);
    else
        QTest::mouseClick(window, button, {}, inWindow);
}

// The page on the page colour of the window it lies in, with room for the shadows.
struct ProvincePageTestHost {
    QWidget window;
    ProvincePageView* page;

    ProvincePageTestHost(VPNNodeChoiceModel& nodeChoice, bool stacked, QSize size) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QivColors::Background::page.color());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        page = new ProvincePageView(nodeChoice, stacked, &window);
        layout->addWidget(page);
        window.resize(size);
        VPNMotionEnabledKey::set(window, false);
    }

    QImage shoot(const QString& name) { return showAndGrab(window, QStringLiteral("vpn-province-page-") + name); }
};

struct ProvincePageViewTest : VPNViewFixture {
    ~ProvincePageViewTest() override {
        host.reset();
        finishInFlightWork();
    }

    std::unique_ptr<ProvincePageTestHost> host;

    void open(std::optional<PinnedScope> pinned = std::nullopt,
              std::optional<NodeAreas> areas = provincePageTestAreas()) {
        host.reset();
        finishInFlightWork();
        nodes.pins.clear();
        nodes.profiles.clear();
        nodes.pinDelay = 0s;
        nodes.areasDelay = 0s;
        CountrySummary mainland;
        mainland.countryCode = "CN";
        mainland.countryName = "中国大陆";
        mainland.nodeCount = 120;
        mainland.routeType = RouteType::InboundCN;
        mainland.hasAreas = true;
        mainland.provinceCount = 31;
        NodeCatalog catalog;
        catalog.countries = {mainland};
        catalog.nodes = {provincePageTestNode("gd1", "GD", "广州"), provincePageTestNode("gd2", "GD", "深圳"),
                         provincePageTestNode("sh1", "SH", "上海"), provincePageTestNode("bj1", "BJ", "北京"),
                         provincePageTestNode("he1", "HE", "石家庄")};
        catalog.pinned = std::move(pinned);
        nodes.catalog = catalog;
        nodes.areas = std::move(areas);
        build();
        runTask(model->start());
        settle();
    }

    ProvincePageView& page(bool stacked = false, QSize size = {1180, 760}) {
        host = std::make_unique<ProvincePageTestHost>(model->nodeChoice(), stacked, size);
        host->window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host->window, qiv::test::patienceMs));
        settle();
        return *host->page;
    }

    std::vector<std::string> cardCodes() const {
        std::vector<std::string> codes;
        for (ProvinceCard* card : host->page->provinceCards()) codes.push_back(card->fields().province.provinceCode);
        return codes;
    }

    ProvinceCard& card(const std::string& code) const {
        ProvinceCard* found = host->page->provinceCard(code);
        EXPECT_NE(found, nullptr) << code;
        return *found;
    }

    // The menu a real right click on the card opens, handed to `act`; returns its items.
    std::vector<std::pair<QString, bool>> menuOf(const std::string& code, const std::function<void(QMenu&)>& act) {
        ProvinceCard& target = card(code);
        provincePageTestMouse(target, Qt::RightButton, QPoint(30, 30));
        QMenu* menu = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr;
            },
            test::patienceMs);
        EXPECT_TRUE(opened) << code;
        if (!opened) return {};
        std::vector<std::pair<QString, bool>> items;
        for (QAction* action : menu->actions()) items.emplace_back(action->text(), action->isEnabled());
        act(*menu);
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, test::patienceMs);
        settle();
        return items;
    }

    void choose(const std::string& code, const char* item) {
        menuOf(code, [item](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == u8(item)) action->trigger();
            menu.close();
        });
    }
};

const char* provincePageTestLayout(bool stacked) {
    return stacked ? "stacked" : "wide";
}

TEST_F(ProvincePageViewTest, PlaceholderUntilTheAreasArriveThenTheGrid) {
    for (bool stacked : {false, true}) {
        SCOPED_TRACE(provincePageTestLayout(stacked));
        open();
        nodes.areasDelay = 2s;
        const int loads = nodes.areaLoads;
        ProvincePageView& shown = page(stacked, stacked ? QSize(760, 900) : QSize(1180, 760));
        EXPECT_EQ(nodes.areaLoads, loads + 1) << "showing the page loads the areas";
        EXPECT_EQ(places().areasState, LoadState::loading());
        const QString layout = QString::fromLatin1(provincePageTestLayout(stacked));
        const QImage waiting = host->shoot(QStringLiteral("placeholder-") + layout);
        ASSERT_FALSE(waiting.isNull());

        EXPECT_EQ(shown.content()->currentWidget(), shown.placeholder()->parentWidget());
        EXPECT_EQ(shown.placeholder()->height(), 3 * 84 + 2 * 12) << "nine cells in three rows";
        EXPECT_EQ(shown.placeholder()->width(), shown.mainCard()->width() - 40);
        EXPECT_EQ(shown.summaryLabel()->text(), u8("按省份就近选择出口"));
        EXPECT_TRUE(shown.autoButton()->isEnabled());
        EXPECT_TRUE(shown.selectedEmptyLabel()->isVisible());
        EXPECT_EQ(shown.selectedEmptyLabel()->text(), u8("选择一个省份查看详情"));
        EXPECT_FALSE(shown.selectedDetails()->isVisible());
        // A placeholder cell in the page colour, where the first card will be.
        const QPoint cell = shown.placeholder()->mapTo(&host->window, QPoint(40, 40));
        EXPECT_TRUE(
            colorsClose(waiting.pixelColor(cell * waiting.devicePixelRatio()), QivColors::Background::page.color(), 0));
        const QPoint gap = shown.placeholder()->mapTo(&host->window, QPoint(40, 84 + 6));
        EXPECT_TRUE(
            colorsClose(waiting.pixelColor(gap * waiting.devicePixelRatio()), QivColors::Background::card.color(), 0));

        advance(2s);
        ASSERT_EQ(places().areasState, LoadState::loaded());
        const QImage loaded = host->shoot(QStringLiteral("loaded-") + layout);
        ASSERT_FALSE(loaded.isNull());
        EXPECT_EQ(shown.content()->currentWidget(), shown.provinceList());
        EXPECT_EQ(cardCodes(), (std::vector<std::string>{"SH", "ZJ", "JS", "GD", "GX", "FJ", "BJ", "HE"}));
        EXPECT_EQ(shown.summaryLabel()->text(), u8("31 个省级地区 · 120 个服务节点"));

        // Three columns 12 apart, rows 84 high and 12 apart.
        const int width = shown.provinceScroll()->viewport()->width();
        const int column = (width - 24) / 3;
        for (std::size_t i = 0; i < shown.provinceCards().size(); ++i) {
            const int col = int(i) % 3;
            const int row = int(i) / 3;
            EXPECT_EQ(shown.provinceCards()[i]->geometry(), QRect(col * (column + 12), row * 96, column, 84)) << i;
        }
        std::vector<QString> chips;
        for (QAbstractButton* chip : shown.areaChips()) chips.push_back(chip->text());
        EXPECT_EQ(chips, (std::vector<QString>{u8("全部 8"), u8("华东"), u8("华南"), u8("华北")}));
        EXPECT_TRUE(shown.areaChip(std::nullopt)->isChecked());
        for (QAbstractButton* chip : shown.areaChips()) {
            EXPECT_EQ(chip->height(), 30);
            EXPECT_EQ(chip->y(), shown.areaChips()[0]->y());
        }
        for (std::size_t i = 1; i < shown.areaChips().size(); ++i)
            EXPECT_EQ(shown.areaChips()[i]->x(), shown.areaChips()[i - 1]->geometry().right() + 1 + 8);

        // Nothing clicked or pinned: the fastest selectable province.
        ASSERT_TRUE(shown.selected());
        EXPECT_EQ(shown.selected()->provinceCode, "GD");
        EXPECT_TRUE(card("GD").fields().isSelected);
        EXPECT_FALSE(card("SH").fields().isSelected);
        EXPECT_FALSE(shown.selectedEmptyLabel()->isVisible());
        EXPECT_EQ(shown.selectedTitle()->text(), u8("中国大陆 · 广东"));
        EXPECT_EQ(shown.selectedExit()->text(), u8("广州 / 深圳 出口 · 8 个节点"));
        const auto& stats = shown.selectedStats();
        EXPECT_EQ(stats[0]->value(), u8("28ms"));
        EXPECT_EQ(stats[0]->label(), u8("参考延迟"));
        EXPECT_EQ(stats[1]->value(), u8("正常"));
        EXPECT_EQ(stats[1]->label(), u8("繁忙程度"));
        EXPECT_EQ(stats[2]->value(), u8("8"));
        EXPECT_EQ(stats[2]->label(), u8("节点"));
        EXPECT_EQ(shown.connectButton()->text(), u8("连接广东线路"));
        EXPECT_EQ(shown.connectButton()->objectName(), u8("vpn.connectProvince"));
        EXPECT_TRUE(shown.connectButton()->isEnabled());
        EXPECT_EQ(shown.connectButton()->height(), 38);
        EXPECT_TRUE(shown.serversLink()->isVisible());
        EXPECT_EQ(shown.serversLink()->text(), u8("查看广东的服务器 →"));
        EXPECT_EQ(shown.serversLink()->objectName(), u8("vpn.provinceServers"));
        finishInFlightWork();
    }
}

TEST_F(ProvincePageViewTest, TheInformationCardTexts) {
    open();
    ProvincePageView& shown = page();
    ASSERT_FALSE(host->shoot(QStringLiteral("information")).isNull());
    QStringList texts;
    for (QLabel* label : shown.informationCard()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{u8("回国线路说明"), u8("·"), u8("访问中国大陆的视频、音乐、银行等服务时经回国线路"),
                                  u8("·"), u8("其他网站直接连接，不经回国线路"),
                                  u8("小贴士：选离你常用服务所在地较近的省份，延迟通常更低")}));
    // The lines wrap inside the 320-wide card instead of widening it: the
    // first bullet takes two lines, the second one.
    std::vector<int> bulletHeights;
    for (QLabel* label : shown.informationCard()->findChildren<QLabel*>()) {
        EXPECT_LE(label->geometry().right() + 1, 320 - 18) << label->text().toStdString();
        if (label->objectName() == u8("bullet")) bulletHeights.push_back(label->height());
    }
    ASSERT_EQ(bulletHeights.size(), 2u);
    EXPECT_GT(bulletHeights[0], bulletHeights[1] * 3 / 2);
    EXPECT_GE(shown.informationCard()->height(), shown.informationCard()->heightForWidth(320));
}

TEST_F(ProvincePageViewTest, AFailedFirstLoadOffersARetry) {
    for (bool stacked : {false, true}) {
        SCOPED_TRACE(provincePageTestLayout(stacked));
        open(std::nullopt, std::nullopt);
        ProvincePageView& shown = page(stacked, stacked ? QSize(760, 900) : QSize(1180, 760));
        ASSERT_EQ(places().areasState, LoadState::failed(u8("省份加载失败")));
        const QString layout = QString::fromLatin1(provincePageTestLayout(stacked));
        ASSERT_FALSE(host->shoot(QStringLiteral("failed-") + layout).isNull());
        EXPECT_EQ(shown.content()->currentWidget(), shown.failure());
        EXPECT_EQ(shown.failureLabel()->text(), u8("省份加载失败"));
        EXPECT_EQ(shown.retryButton()->text(), u8("重试"));
        EXPECT_EQ(shown.retryButton()->size(), QSize(120, 38));
        // Centred in what the header leaves.
        const QRect message = shown.failureLabel()->geometry();
        const QRect retry = shown.retryButton()->geometry();
        EXPECT_EQ(retry.top() - message.bottom() - 1, 12);
        EXPECT_NEAR(retry.center().x(), shown.failure()->width() / 2, 1);
        EXPECT_NEAR((message.top() + retry.bottom()) / 2.0, shown.failure()->height() / 2.0, 1.5);
        EXPECT_TRUE(shown.selectedEmptyLabel()->isVisible());

        // The retry loads again: the placeholder while it runs, then the grid.
        nodes.areas = provincePageTestAreas();
        nodes.areasDelay = 1s;
        const int loads = nodes.areaLoads;
        provincePageTestMouse(*shown.retryButton(), Qt::LeftButton, shown.retryButton()->rect().center());
        settle();
        EXPECT_EQ(nodes.areaLoads, loads + 1);
        EXPECT_EQ(shown.content()->currentWidget(), shown.placeholder()->parentWidget());
        ASSERT_FALSE(host->shoot(QStringLiteral("retrying-") + layout).isNull());
        advance(1s);
        EXPECT_EQ(shown.content()->currentWidget(), shown.provinceList());
        EXPECT_EQ(cardCodes().size(), 8u);
        ASSERT_FALSE(host->shoot(QStringLiteral("after-retry-") + layout).isNull());
        finishInFlightWork();
    }
}

TEST_F(ProvincePageViewTest, AFailedReloadKeepsTheGridAndEachAppearanceLoads) {
    open();
    ProvincePageView& shown = page();
    ASSERT_EQ(places().areasState, LoadState::loaded());
    shown.setSelectedCode("SH");
    const int loads = nodes.areaLoads;

    // Away and back: a new load, which fails; the grid stays, no error.
    host->window.hide();
    nodes.areas.reset();
    nodes.areasDelay = 1s;
    host->window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->window, qiv::test::patienceMs));
    settle();
    EXPECT_EQ(nodes.areaLoads, loads + 1);
    EXPECT_EQ(shown.content()->currentWidget(), shown.provinceList()) << "a reload keeps the list on screen";
    advance(1s);
    EXPECT_EQ(places().areasState, LoadState::loaded());
    EXPECT_EQ(shown.content()->currentWidget(), shown.provinceList());
    EXPECT_EQ(cardCodes().size(), 8u);
    EXPECT_EQ(shown.selected()->provinceCode, "SH") << "the page's own state outlives model updates";
    ASSERT_FALSE(host->shoot(QStringLiteral("failed-reload")).isNull());
}

TEST_F(ProvincePageViewTest, HidingThePageCancelsTheLoadItWasAboutToStart) {
    open();
    ProvincePageView& shown = page();
    const int loads = nodes.areaLoads;
    // Hidden before the event loop turns: the task never starts.
    host->window.hide();
    host->window.show();
    host->window.hide();
    ASSERT_TRUE(shown.appearanceTask());
    settle();
    EXPECT_EQ(nodes.areaLoads, loads);
    EXPECT_TRUE(shown.appearanceTask()->isFinished());
    EXPECT_TRUE(shown.appearanceTask()->token().isCancelled());

    // Destroyed before its task starts: no load either.
    host->window.show();
    host.reset();
    settle();
    EXPECT_EQ(nodes.areaLoads, loads);
}

TEST_F(ProvincePageViewTest, AreaChipsFilterTheGridButNotTheSideColumn) {
    open();
    ProvincePageView& shown = page();
    provincePageTestMouse(card("BJ"), Qt::LeftButton, QPoint(30, 30));
    ASSERT_EQ(shown.selected()->provinceCode, "BJ");

    provincePageTestMouse(*shown.areaChip(AreaCode::East), Qt::LeftButton,
                          shown.areaChip(AreaCode::East)->rect().center());
    EXPECT_EQ(shown.area(), AreaCode::East);
    EXPECT_EQ(cardCodes(), (std::vector<std::string>{"SH", "ZJ", "JS"}));
    EXPECT_EQ(shown.selected()->provinceCode, "BJ") << "hidden by the filter, still in the side column";
    EXPECT_EQ(shown.selectedTitle()->text(), u8("中国大陆 · 北京"));
    for (QAbstractButton* chip : shown.areaChips()) {
        const bool chosen = chip == shown.areaChip(AreaCode::East);
        EXPECT_EQ(chip->isChecked(), chosen) << chip->text().toStdString();
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(chip);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(bool(element->state().checked), chosen) << "a chosen chip reads as selected";
        EXPECT_EQ(element->text(QAccessible::Name), chip->text());
    }
    const QImage filtered = host->shoot(QStringLiteral("filtered-east"));
    ASSERT_FALSE(filtered.isNull());
    // The chosen chip on the gradient, the others on the page colour.
    auto chipFill = [&](QAbstractButton* chip) {
        return filtered.pixelColor(chip->mapTo(&host->window, QPoint(chip->width() / 2, 3)) *
                                   filtered.devicePixelRatio());
    };
    EXPECT_FALSE(colorsClose(chipFill(shown.areaChip(AreaCode::East)), QivColors::Background::page.color(), 8));
    EXPECT_TRUE(colorsClose(chipFill(shown.areaChip(std::nullopt)), QivColors::Background::page.color(), 0));

    // A chosen chip stays chosen when pressed again.
    provincePageTestMouse(*shown.areaChip(AreaCode::East), Qt::LeftButton,
                          shown.areaChip(AreaCode::East)->rect().center());
    EXPECT_TRUE(shown.areaChip(AreaCode::East)->isChecked());
    provincePageTestMouse(*shown.areaChip(AreaCode::South), Qt::LeftButton,
                          shown.areaChip(AreaCode::South)->rect().center());
    EXPECT_EQ(cardCodes(), (std::vector<std::string>{"GD", "GX", "FJ"}));
    provincePageTestMouse(*shown.areaChip(std::nullopt), Qt::LeftButton, shown.areaChip(std::nullopt)->rect().center());
    EXPECT_EQ(shown.area(), std::nullopt);
    EXPECT_EQ(cardCodes().size(), 8u);
    EXPECT_TRUE(card("BJ").fields().isSelected);
}

TEST_F(ProvincePageViewTest, ASingleClickSelectsADoubleClickAlsoOpensTheServers) {
    open(PinnedScope{PinScope::Province, {}, {}, "BJ"});
    ProvincePageView& shown = page();
    ASSERT_EQ(shown.selected()->provinceCode, "BJ") << "the pin, before any click";
    EXPECT_TRUE(card("BJ").fields().isPinned);
    EXPECT_TRUE(card("BJ").fields().isSelected);

    provincePageTestMouse(card("SH"), Qt::LeftButton, QPoint(30, 30));
    EXPECT_EQ(shown.selectedCode(), std::optional<std::string>("SH"));
    EXPECT_TRUE(card("SH").fields().isSelected);
    EXPECT_FALSE(card("BJ").fields().isSelected);
    EXPECT_TRUE(card("BJ").fields().isPinned) << "a click pins nothing";
    EXPECT_EQ(shown.selectedTitle()->text(), u8("中国大陆 · 上海"));
    EXPECT_EQ(shown.selectedExit()->text(), u8("上海 出口 · 4 个节点"));
    settle();
    EXPECT_TRUE(nodes.pins.empty());
    EXPECT_EQ(places().serverList, std::nullopt);
    ASSERT_FALSE(host->shoot(QStringLiteral("clicked-shanghai")).isNull());

    struct Case {
        const char* code;
        std::optional<std::string> selects;  // none: the selection stays
        std::optional<ServerListTarget> opens;
    } cases[] = {
        {"GD", "GD", ServerListTarget{"CN", "GD", u8("中国大陆 · 广东")}},
        // Nothing of Zhejiang in the catalogue: the model opens nothing.
        {"ZJ", "ZJ", std::nullopt},
        // Hebei takes no click, but its servers open.
        {"HE", std::nullopt, ServerListTarget{"CN", "HE", u8("中国大陆 · 河北")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto before = shown.selectedCode();
        provincePageTestMouse(card(c.code), Qt::LeftButton, QPoint(40, 40), true);
        settle();
        EXPECT_EQ(shown.selectedCode(), c.selects ? c.selects : before);
        EXPECT_EQ(places().serverList, c.opens);
        model->nodeChoice().closeServerList();
    }
    EXPECT_TRUE(nodes.pins.empty());
}

TEST_F(ProvincePageViewTest, TheContextMenuOffersWhatTheProvinceAllows) {
    open();
    ProvincePageView& shown = page();
    ASSERT_FALSE(host->shoot(QStringLiteral("menus")).isNull());
    struct Case {
        const char* code;
        std::vector<std::pair<QString, bool>> items;
    } cases[] = {
        {"GD", {{u8("连接广东线路"), true}, {u8("查看服务器"), true}}},
        {"ZJ", {{u8("连接浙江线路"), true}}},
        // Unavailable: no nodes, or in maintenance.
        {"GX", {{u8("连接广西线路"), false}}},
        {"HE", {{u8("连接河北线路"), false}, {u8("查看服务器"), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto items = menuOf(c.code, [&](QMenu& menu) {
            showAndGrab(menu, QStringLiteral("vpn-province-page-menu-") + QString::fromLatin1(c.code));
            menu.close();
        });
        EXPECT_EQ(items, c.items);
    }
    EXPECT_EQ(shown.selectedCode(), std::nullopt) << "a menu selects nothing";

    choose("GD", "查看服务器");
    EXPECT_EQ(places().serverList, (ServerListTarget{"CN", "GD", u8("中国大陆 · 广东")}));
    model->nodeChoice().closeServerList();

    nodes.profiles.push_back(tunnelProfile(provincePageTestNode("sh1", "SH", "上海")));
    choose("SH", "连接上海线路");
    advance(1s);
    ASSERT_EQ(nodes.pins.size(), 1u);
    EXPECT_EQ(nodes.pins[0], (PinTarget{PinScope::Province, "SH"}));
    EXPECT_TRUE(card("SH").fields().isPinned);
}

TEST_F(ProvincePageViewTest, WhileAPinRunsOnlyItsCardTurnsAndNothingElsePins) {
    for (bool stacked : {false, true}) {
        SCOPED_TRACE(provincePageTestLayout(stacked));
        open();
        ProvincePageView& shown = page(stacked, stacked ? QSize(760, 900) : QSize(1180, 760));
        VPNMotionEnabledKey::set(host->window, true);
        nodes.pinDelay = 10s;
        nodes.profiles.push_back(tunnelProfile(provincePageTestNode("gd1", "GD", "广州")));
        ASSERT_EQ(shown.selected()->provinceCode, "GD");
        provincePageTestMouse(*shown.connectButton(), Qt::LeftButton, shown.connectButton()->rect().center());
        settle();
        ASSERT_EQ(places().pinningId, u8("province:GD"));
        const QString layout = QString::fromLatin1(provincePageTestLayout(stacked));
        ASSERT_FALSE(host->shoot(QStringLiteral("pinning-") + layout).isNull());

        for (ProvinceCard* each : shown.provinceCards()) {
            const bool pinning = each->fields().province.provinceCode == "GD";
            EXPECT_EQ(each->fields().isPinning, pinning) << each->fields().province.provinceCode;
            EXPECT_EQ(each->isSpinning(), pinning) << each->fields().province.provinceCode;
        }
        EXPECT_FALSE(shown.autoButton()->isEnabled());
        EXPECT_FALSE(shown.connectButton()->isEnabled());
        EXPECT_DOUBLE_EQ(shown.connectButton()->dimmedOpacity(), ProvincePageView::disabledOpacity);
        // Another province's connect item waits too; its servers do not.
        EXPECT_EQ(menuOf("SH", [](QMenu& menu) { menu.close(); }),
                  (std::vector<std::pair<QString, bool>>{{u8("连接上海线路"), false}, {u8("查看服务器"), true}}));
        // Clicks on the disabled controls start nothing.
        provincePageTestMouse(*shown.autoButton(), Qt::LeftButton, shown.autoButton()->rect().center());
        provincePageTestMouse(*shown.connectButton(), Qt::LeftButton, shown.connectButton()->rect().center());
        // A card still selects while the pin runs.
        provincePageTestMouse(card("SH"), Qt::LeftButton, QPoint(30, 30));
        EXPECT_EQ(shown.selected()->provinceCode, "SH");
        EXPECT_FALSE(shown.connectButton()->isEnabled());

        advance(11s);
        EXPECT_EQ(nodes.pins, (std::vector<std::optional<PinTarget>>{PinTarget{PinScope::Province, "GD"}}));
        EXPECT_EQ(places().pinningId, std::nullopt);
        EXPECT_TRUE(card("GD").fields().isPinned);
        EXPECT_FALSE(card("GD").isSpinning());
        EXPECT_TRUE(shown.autoButton()->isEnabled());
        EXPECT_TRUE(shown.connectButton()->isEnabled());
        EXPECT_DOUBLE_EQ(shown.connectButton()->dimmedOpacity(), 1.0);
        ASSERT_FALSE(host->shoot(QStringLiteral("pinned-") + layout).isNull());
        finishInFlightWork();
    }
}

TEST_F(ProvincePageViewTest, TheAutomaticButtonPinsTheWholeMainland) {
    open(PinnedScope{PinScope::Province, {}, {}, "BJ"});
    ProvincePageView& shown = page();
    ASSERT_EQ(shown.selected()->provinceCode, "BJ");
    QImage shot = host->shoot(QStringLiteral("auto-before"));
    ASSERT_FALSE(shot.isNull());
    auto fill = [&](const QImage& image) {
        return image.pixelColor(shown.autoButton()->mapTo(&host->window, QPoint(5, 17)) * image.devicePixelRatio());
    };
    EXPECT_TRUE(colorsClose(fill(shot), QivColors::Background::card.color(), 0));
    const int plainWidth = shown.autoButton()->width();
    const int attempt = model->connection().attempt();
    EXPECT_EQ(shown.autoButton()->height(), 34);
    EXPECT_EQ(shown.autoButton()->text(), u8("自动选择最快省份"));
    EXPECT_FALSE(shown.autoButton()->isChecked());

    provincePageTestMouse(*shown.autoButton(), Qt::LeftButton, shown.autoButton()->rect().center());
    advance(1s);
    ASSERT_EQ(nodes.pins, (std::vector<std::optional<PinTarget>>{PinTarget{PinScope::Country, "CN"}}));
    for (ProvinceCard* each : shown.provinceCards()) EXPECT_FALSE(each->fields().isPinned);
    EXPECT_EQ(shown.selected()->provinceCode, "GD") << "no province pinned: the fastest";
    EXPECT_TRUE(card("GD").fields().isSelected);
    shot = host->shoot(QStringLiteral("auto-chosen"));
    EXPECT_TRUE(colorsClose(fill(shot), QivColors::Background::brandTint.color(), 0));
    EXPECT_EQ(shown.autoButton()->width(), plainWidth + 12 + 6) << "the check mark and its spacing";
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(shown.autoButton());
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().checked) << "it reads as chosen";
    EXPECT_EQ(element->text(QAccessible::Name), u8("自动选择最快省份"));
    // Pressed again it stays chosen; the model keeps the same pin.
    provincePageTestMouse(*shown.autoButton(), Qt::LeftButton, shown.autoButton()->rect().center());
    advance(1s);
    EXPECT_TRUE(shown.autoButton()->isChecked());
    EXPECT_EQ(model->connection().attempt(), attempt) << "no connect follows";
}

TEST_F(ProvincePageViewTest, AnUnavailableProvinceCannotBeConnected) {
    struct Case {
        const char* code;
        const char* loadTile;
        const char* latencyTile;
        const char* nodesTile;
        bool link;
    } cases[] = {
        {"HE", "维护中", "70ms", "3", true},
        // Its card says maintenance; the tile says the level alone.
        {"GX", "正常", "45ms", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        open(PinnedScope{PinScope::Province, {}, {}, c.code});
        ProvincePageView& shown = page();
        ASSERT_FALSE(host->shoot(QStringLiteral("unavailable-") + QString::fromLatin1(c.code)).isNull());
        ASSERT_EQ(shown.selected()->provinceCode, c.code);
        EXPECT_FALSE(card(c.code).isEnabled());
        EXPECT_TRUE(card(c.code).fields().isPinned);
        EXPECT_EQ(ProvinceCard::subtitle(card(c.code).fields().province), u8("维护中"));
        EXPECT_EQ(shown.selectedStats()[0]->value(), u8(c.latencyTile));
        EXPECT_EQ(shown.selectedStats()[1]->value(), u8(c.loadTile));
        EXPECT_EQ(shown.selectedStats()[2]->value(), u8(c.nodesTile));
        EXPECT_FALSE(shown.connectButton()->isEnabled());
        EXPECT_DOUBLE_EQ(shown.connectButton()->dimmedOpacity(), ProvincePageView::disabledOpacity);
        EXPECT_EQ(shown.serversLink()->isVisible(), c.link);
        provincePageTestMouse(*shown.connectButton(), Qt::LeftButton, shown.connectButton()->rect().center());
        const auto items = menuOf(c.code, [](QMenu& menu) {
            for (QAction* action : menu.actions()) action->trigger();
            menu.close();
        });
        ASSERT_FALSE(items.empty());
        EXPECT_FALSE(items[0].second);
        settle();
        EXPECT_TRUE(nodes.pins.empty());
        model->nodeChoice().closeServerList();
    }
}

TEST_F(ProvincePageViewTest, GeometryWideAndStacked) {
    // Wide: the side column exactly 320 wide, 20 from the main card; only the grid scrolls.
    open(std::nullopt, provincePageTestManyAreas());
    ProvincePageView& wide = page(false, QSize(1180, 720));
    ASSERT_FALSE(host->shoot(QStringLiteral("geometry-wide")).isNull());
    EXPECT_EQ(wide.frame()->scrollArea(), nullptr);
    EXPECT_EQ(wide.selectedCard()->width(), 320);
    EXPECT_EQ(wide.informationCard()->width(), 320);
    EXPECT_EQ(wide.selectedCard()->x(), wide.mainCard()->geometry().right() + 1 + 20);
    EXPECT_EQ(wide.selectedCard()->geometry().right() + 1, wide.width());
    EXPECT_EQ(wide.selectedCard()->y(), 0);
    EXPECT_EQ(wide.informationCard()->y(), wide.selectedCard()->geometry().bottom() + 1 + 16);
    EXPECT_EQ(wide.mainCard()->height(), wide.height());
    EXPECT_GT(wide.provinceScroll()->verticalScrollBar()->maximum(), 0) << "the grid scrolls";
    EXPECT_EQ(wide.provinceScroll()->widget()->height(), 11 * 84 + 10 * 12);
    // Only the cards in sight are made; scrolling reaches each of the 31.
    EXPECT_LT(wide.provinceCards().size(), 31u);
    for (int i = 0; i < 31; ++i) {
        const std::string code = "P" + std::to_string(i);
        ProvinceCard* shown = wide.scrollToProvince(code);
        ASSERT_NE(shown, nullptr) << code;
        EXPECT_EQ(shown->geometry(), FlexibleGrid{}.cell(i, wide.provinceScroll()->widget()->width(), 84)) << code;
    }
    wide.provinceScroll()->verticalScrollBar()->setValue(0);
    settle();
    // The main card's content: padded 20; the header padded 16 with its 44-point badge.
    QWidget* header = wide.mainCard()->findChild<QWidget*>(QStringLiteral("header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->geometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(header->width(), wide.mainCard()->width() - 40);
    EXPECT_EQ(wide.autoButton()->geometry().right() + 1, header->width() - 16);
    EXPECT_EQ(wide.content()->y(), header->geometry().bottom() + 1 + 16);
    EXPECT_EQ(wide.content()->geometry().bottom() + 1, wide.mainCard()->height() - 20);

    // Stacked: one scroll for the whole page; the main card at least 560 high.
    ProvincePageView& stacked = page(true, QSize(760, 700));
    ASSERT_FALSE(host->shoot(QStringLiteral("geometry-stacked")).isNull());
    ASSERT_NE(stacked.frame()->scrollArea(), nullptr);
    QScrollBar* pageScroll = stacked.frame()->scrollArea()->verticalScrollBar();
    EXPECT_GT(pageScroll->maximum(), 0) << "the whole page scrolls";
    EXPECT_GE(stacked.mainCard()->height(), 560);
    EXPECT_EQ(stacked.mainCard()->width(), stacked.frame()->scrollArea()->viewport()->width());
    EXPECT_EQ(stacked.selectedCard()->width(), stacked.mainCard()->width());
    EXPECT_EQ(stacked.selectedCard()->y(), stacked.mainCard()->geometry().bottom() + 1 + 20);
    EXPECT_EQ(stacked.informationCard()->y(), stacked.selectedCard()->geometry().bottom() + 1 + 16);
    pageScroll->setValue(pageScroll->maximum());
    ASSERT_FALSE(host->shoot(QStringLiteral("geometry-stacked-scrolled")).isNull());
}

// However many provinces a peer lists, the grid makes only the cards in
// sight: five and five thousand make as many rows of cards as a view of one
// size shows, also after resizing; the last province is reached by scrolling
// and selected by a click, and Tab goes from card to card down past the cards
// first in sight, Space selecting the one it reached.
TEST_F(ProvincePageViewTest, TheGridMakesOnlyTheCardsInSight) {
    const auto rowsMade = [](const ProvincePageView& shown) {
        std::set<int> tops;
        for (const ProvinceCard* each : shown.provinceCards()) tops.insert(each->y());
        return int(tops.size());
    };
    std::vector<int> openedRows;
    for (const HostileCount& count : hostileCounts()) {
        SCOPED_TRACE(count.name);
        NodeAreas areas;
        areas.countryCode = "CN";
        areas.provinceCount = count.records;
        areas.nodeCount = count.records;
        AreaSummary east{AreaCode::East, "华东", {}};
        for (int i = 0; i < count.records; ++i)
            east.provinces.push_back(provincePageTestProvince("P" + std::to_string(i), "省份", 1, 40 + i % 100));
        areas.areas = {east};
        open(std::nullopt, areas);
        ProvincePageView& shown = page(false, QSize(1180, 720));
        ASSERT_FALSE(host->shoot(QStringLiteral("count-%1").arg(count.records)).isNull());
        QScrollArea* area = shown.provinceScroll();
        const int pitch = 84 + FlexibleGrid{}.spacing;
        const int inSight = area->viewport()->height() / pitch + 3;
        EXPECT_LE(rowsMade(shown), inSight);
        EXPECT_LE(int(shown.provinceCards().size()), 3 * inSight);
        openedRows.push_back(rowsMade(shown));

        // The last province: scrolled to, its card is made where it belongs and selected by a click.
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const std::string lastCode = "P" + std::to_string(count.records - 1);
        ProvinceCard* last = shown.provinceCard(lastCode);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(last->geometry(), FlexibleGrid{}.cell(count.records - 1, area->widget()->width(), 84));
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(last->mapTo(area->viewport(), QPoint()), last->size())));
        EXPECT_LE(rowsMade(shown), inSight);
        if (count.records > 20) EXPECT_EQ(shown.provinceCard("P0"), nullptr) << "a card scrolled away goes";
        ASSERT_FALSE(host->shoot(QStringLiteral("count-%1-end").arg(count.records)).isNull());
        provincePageTestMouse(*last, Qt::LeftButton, QPoint(30, 30));
        ASSERT_TRUE(shown.selected());
        EXPECT_EQ(shown.selected()->provinceCode, lastCode);
        EXPECT_TRUE(shown.provinceCard(lastCode)->fields().isSelected);

        // Tab goes from card to card, down past the cards first in sight.
        bar->setValue(0);
        settle();
        host->window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host->window, patienceMs));
        ProvinceCard* first = shown.provinceCard("P0");
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::TabFocusReason);
        const int steps = std::min(count.records - 2, 14);
        for (int step = 1; step <= steps; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            ProvinceCard* each = shown.provinceCard("P" + std::to_string(step));
            ASSERT_NE(each, nullptr) << step;
            EXPECT_EQ(QApplication::focusWidget(), each) << step;
            EXPECT_TRUE(area->viewport()->rect().contains(QRect(each->mapTo(area->viewport(), QPoint()), each->size())))
                << step;
            EXPECT_LE(rowsMade(shown), inSight + 1) << step;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        ASSERT_TRUE(shown.selected());
        EXPECT_EQ(shown.selected()->provinceCode, "P" + std::to_string(steps));
        ASSERT_FALSE(host->shoot(QStringLiteral("count-%1-keyboard").arg(count.records)).isNull());

        QApplication::focusWidget()->clearFocus();
        bar->setValue(0);
        host->window.resize(1000, 680);
        settle();
        EXPECT_LE(rowsMade(shown), area->viewport()->height() / pitch + 3);
    }
    ASSERT_EQ(openedRows.size(), 2U);
    EXPECT_EQ(openedRows[0], 2) << "five cards, two rows";
    EXPECT_GT(openedRows[1], 2) << "the view shows more than two rows";
}

// However many areas an answer names (here the same few words again and
// again, each with a province of its own), only the chips in sight are made,
// in at most the chip rows' own rows.
TEST_F(ProvincePageViewTest, TheAreaChipsMakeOnlyTheRowsInSight) {
    const auto chipRows = [](const ProvincePageView& shown) {
        std::set<int> tops;
        for (const QAbstractButton* chip : shown.areaChips()) tops.insert(chip->y());
        return int(tops.size());
    };
    const std::array<AreaCode, 3> codes{AreaCode::East, AreaCode::South, AreaCode::North};
    for (const HostileCount& count : hostileCounts()) {
        SCOPED_TRACE(count.name);
        NodeAreas areas;
        areas.countryCode = "CN";
        areas.provinceCount = count.records;
        areas.nodeCount = count.records;
        for (int i = 0; i < count.records; ++i) {
            areas.areas.push_back(AreaSummary{codes[std::size_t(i) % codes.size()], "地区 " + std::to_string(i),
                                              {provincePageTestProvince("P" + std::to_string(i), "省份", 1, 40)}});
        }
        open(std::nullopt, areas);
        ProvincePageView& shown = page(false, QSize(1180, 720));
        ASSERT_FALSE(host->shoot(QStringLiteral("area-chips-%1").arg(count.records)).isNull());
        NodePageChipRows* rows = shown.areaChipRows();
        ASSERT_EQ(rows->count(), count.records + 1) << "全部 and each area";
        EXPECT_LE(chipRows(shown), NodePageChipRows::shownRows + 1);
        EXPECT_LE(int(shown.areaChips().size()),
                  (NodePageChipRows::shownRows + 2) * rows->viewport()->width() / int(NodePageChip::height))
            << "no more chips than fill the rows in sight";
        ASSERT_NE(shown.areaChip(std::nullopt), nullptr);
        EXPECT_TRUE(shown.areaChip(std::nullopt)->isChecked());

        // Scrolled to the end: the last chips are made in sight, and a click on one filters by its area.
        QScrollBar* bar = rows->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const std::vector<QAbstractButton*> inSight = shown.areaChips();
        ASSERT_FALSE(inSight.empty());
        QAbstractButton* last = inSight.back();
        EXPECT_TRUE(last->text().startsWith(QStringLiteral("地区 "))) << last->text().toStdString();
        EXPECT_TRUE(rows->viewport()->rect().contains(QRect(last->mapTo(rows->viewport(), QPoint()), last->size())));
        EXPECT_LE(chipRows(shown), NodePageChipRows::shownRows + 1);
        if (count.records > 200) EXPECT_EQ(shown.areaChip(std::nullopt), nullptr) << "a chip scrolled away goes";
        provincePageTestMouse(*last, Qt::LeftButton, last->rect().center());
        settle();
        ASSERT_TRUE(shown.area().has_value());
        EXPECT_TRUE(last->objectName().startsWith(QString::fromUtf8(toWire(*shown.area()))))
            << last->objectName().toStdString();
        EXPECT_TRUE(last->isChecked());
    }
}

TEST_F(ProvincePageViewTest, ANewPageStartsFresh) {
    open(PinnedScope{PinScope::Province, {}, {}, "SH"});
    ProvincePageView& first = page();
    provincePageTestMouse(*first.areaChip(AreaCode::North), Qt::LeftButton,
                          first.areaChip(AreaCode::North)->rect().center());
    provincePageTestMouse(card("BJ"), Qt::LeftButton, QPoint(30, 30));
    ASSERT_EQ(first.selected()->provinceCode, "BJ");
    // A model update redraws without touching the page's own state.
    nodes.catalog->nodes.push_back(provincePageTestNode("js1", "JS", "南京"));
    runTask(model->nodeChoice().reloadCatalog());
    ASSERT_TRUE(places().hasServers("CN", "JS"));
    settle();
    EXPECT_EQ(first.area(), AreaCode::North);
    EXPECT_EQ(first.selected()->provinceCode, "BJ");
    EXPECT_EQ(cardCodes(), (std::vector<std::string>{"BJ", "HE"}));

    ProvincePageView& second = page();
    EXPECT_EQ(second.area(), std::nullopt);
    EXPECT_EQ(second.selectedCode(), std::nullopt);
    EXPECT_EQ(second.selected()->provinceCode, "SH") << "the side column follows the pin again";
    EXPECT_EQ(cardCodes().size(), 8u);
}

}  // namespace
}  // namespace qiv::test
