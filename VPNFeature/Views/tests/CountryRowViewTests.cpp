#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/LatencyLabel.h"
#include "VPNFeature/Views/Kit/LoadBarView.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"
#include "VPNFeature/Views/Nodes/CountryRowView.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include <QtGui/QAccessible>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
using CountryRowTestMark = CountryRowView::Mark;

CountrySummary countryRowTestCountry(std::string code, const char* name, std::int64_t nodes,
                                     std::optional<std::int64_t> provinces = std::nullopt,
                                     LoadLevel load = LoadLevel::Normal) {
    CountrySummary country;
    country.countryCode = std::move(code);
    country.countryName = name;
    country.nodeCount = nodes;
    country.routeType = provinces ? RouteType::InboundCN : RouteType::Outbound;
    country.hasAreas = provinces.has_value();
    country.provinceCount = provinces;
    country.minLatencyMs = 48;
    country.loadLevel = load;
    return country;
}

ProvinceSummary countryRowTestProvince() {
    ProvinceSummary province;
    province.provinceCode = "GD";
    province.name = "广东";
    province.nodeCount = 1;
    province.loadLevel = LoadLevel::Normal;
    return province;
}

// A page's column of rows, each as wide as the list.
struct CountryRowTestPage {
    QWidget window;
    std::vector<CountryRowView*> rows;

    CountryRowView* row(const std::string& code) const {
        for (CountryRowView* row : rows)
            if (row->row().countryCode == code) return row;
        return nullptr;
    }
};

struct CountryRowViewTest : VPNViewFixture {
    ~CountryRowViewTest() override { finishInFlightWork(); }

    std::vector<DesignFrame> navigations;

    // JP: servers, no areas; CN: provinces; US: neither areas nor nodes; DE: in maintenance.
    void open(std::optional<PinnedScope> pinned) {
        finishInFlightWork();
        NodeCatalog catalog;
        catalog.countries = {countryRowTestCountry("JP", "日本", 2), countryRowTestCountry("CN", "中国", 1, 31),
                             countryRowTestCountry("US", "美国", 0),
                             countryRowTestCountry("DE", "德国", 1, std::nullopt, LoadLevel::Maintenance)};
        Node gd = nodeOf("gd1", "CN", RouteType::InboundCN);
        gd.provinceCode = "GD";
        catalog.nodes = {nodeOf("jp1"), gd, nodeOf("de1", "DE")};
        catalog.pinned = std::move(pinned);
        nodes.catalog = catalog;
        build();
        navigate = [this](DesignFrame frame) { navigations.push_back(frame); };
        runTask(model->start());
        settle();
    }

    std::vector<NodeListPresentation::CountryRow> rowsNow() const {
        return NodeListPresentation::rows(places().catalog, NodeListPresentation::Segment::All, QString(),
                                          model->nodeChoice().pinnedScope(), {});
    }

    std::unique_ptr<CountryRowTestPage> page() {
        auto page = std::make_unique<CountryRowTestPage>();
        auto* column = new QVBoxLayout(&page->window);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(4);
        for (const auto& row : rowsNow()) {
            page->rows.push_back(new CountryRowView(model->nodeChoice(), row, &page->window));
            column->addWidget(page->rows.back());
        }
        page->window.resize(720, page->window.sizeHint().height());
        return page;
    }

    void rebuild(CountryRowTestPage& page) const {
        const auto rows = rowsNow();
        for (std::size_t i = 0; i < rows.size(); ++i) page.rows[i]->setRow(rows[i]);
    }
};

QColor countryRowTestFill(const QImage& shot, const QWidget& row) {
    // Left of the flag, inside the rounded rectangle.
    const QPoint point = row.mapTo(row.window(), QPoint(6, row.height() / 2));
    return shot.pixelColor(point * shot.devicePixelRatio());
}

TEST_F(CountryRowViewTest, EachRowInEachPinStateInAWindow) {
    struct Expect {
        const char* code;
        bool link;
        bool chevron;
        CountryRowTestMark mark;
        bool enabled;
    };
    struct Case {
        const char* name;
        std::optional<PinnedScope> pinned;
        std::function<void(VPNHomeModel&)> during;  // a pin left running
        std::optional<const char*> pinningId;
        std::vector<Expect> rows;
    } cases[] = {
        {"nothing-pinned",
         std::nullopt,
         {},
         std::nullopt,
         {{"JP", false, true, CountryRowTestMark::None, true},
          {"CN", true, true, CountryRowTestMark::None, true},
          {"US", false, false, CountryRowTestMark::None, true},
          {"DE", false, true, CountryRowTestMark::None, true}}},
        {"japan-pinned",
         PinnedScope{PinScope::Country, {}, "JP", {}},
         {},
         std::nullopt,
         {{"JP", false, true, CountryRowTestMark::Pinned, true},
          {"CN", true, true, CountryRowTestMark::None, true},
          {"US", false, false, CountryRowTestMark::None, true},
          {"DE", false, true, CountryRowTestMark::None, true}}},
        {"japan-pinning",
         std::nullopt,
         [](VPNHomeModel& m) { m.nodeChoice().selectCountry(countryRowTestCountry("JP", "日本", 2)); },
         "country:JP",
         {{"JP", false, true, CountryRowTestMark::Spinner, false},
          {"CN", true, true, CountryRowTestMark::None, false},
          {"US", false, false, CountryRowTestMark::None, false},
          {"DE", false, true, CountryRowTestMark::None, false}}},
        {"japan-pinned-province-pinning",
         PinnedScope{PinScope::Country, {}, "JP", {}},
         [](VPNHomeModel& m) { m.nodeChoice().selectProvince(countryRowTestProvince()); },
         "province:GD",
         {{"JP", false, true, CountryRowTestMark::Pinned, false},
          {"CN", true, true, CountryRowTestMark::None, false},
          {"US", false, false, CountryRowTestMark::None, false},
          {"DE", false, true, CountryRowTestMark::None, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.pinned);
        nodes.pinDelay = 10s;
        auto shown = page();
        if (c.during) c.during(*model);
        settle();
        ASSERT_EQ(places().pinningId, c.pinningId ? std::optional(u8(*c.pinningId)) : std::nullopt);
        const QImage shot = showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-") + c.name);
        ASSERT_FALSE(shot.isNull());

        for (const Expect& e : c.rows) {
            SCOPED_TRACE(e.code);
            CountryRowView* row = shown->row(e.code);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->provincesLink()->isVisible(), e.link);
            if (e.link) EXPECT_EQ(row->provincesLink()->text(), u8("展开省份"));
            EXPECT_EQ(row->drillDown()->isVisible(), e.chevron);
            EXPECT_EQ(row->mark(), e.mark);
            EXPECT_EQ(row->spinner()->isVisible(), e.mark == CountryRowTestMark::Spinner);
            EXPECT_EQ(row->spinner()->isSpinning(), e.mark == CountryRowTestMark::Spinner);
            EXPECT_EQ(row->checkMark()->isVisible(), e.mark == CountryRowTestMark::Pinned);
            EXPECT_EQ(row->isEnabled(), e.enabled);
            EXPECT_EQ(row->nameLabel()->text(), row->row().name);
            EXPECT_EQ(row->subtitleLabel()->text(), row->row().subtitle);
            EXPECT_EQ(row->badge()->countryCode(), std::optional<std::string>(e.code));
            const QString pinned =
                e.mark == CountryRowTestMark::Pinned || row->row().isPinned ? u8("，已固定") : QString();
            EXPECT_EQ(row->accessibleName(), row->row().name + u8("，") + row->row().subtitle + pinned);
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->text(QAccessible::Name), row->accessibleName());
            EXPECT_EQ(element->role(), QAccessible::Button);
            EXPECT_EQ(element->childCount(), 0) << "one element";
            EXPECT_EQ(element->state().disabled, !e.enabled);
            // The pinned row keeps the page colour without the pointer over it;
            // a faded row is checked for its fading elsewhere.
            if (!row->row().isMaintenance)
                EXPECT_EQ(countryRowTestFill(shot, *row),
                          (row->row().isPinned ? QivColors::Background::page : QivColors::Background::card).color());
        }
        finishInFlightWork();
    }
}

TEST_F(CountryRowViewTest, TextsOfTheDrillDownAndTheFadedMaintenanceRow) {
    open(std::nullopt);
    auto shown = page();
    ASSERT_FALSE(showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-texts")).isNull());
    struct Case {
        const char* code;
        const char* name;
        const char* tooltip;
        const char* label;
        bool faded;
    } cases[] = {
        {"JP", "日本", "查看服务器", "查看日本服务器", false},
        {"CN", "中国", "查看省份", "查看中国省份", false},
        {"DE", "德国", "查看服务器", "查看德国服务器", true},
        {"US", "美国", "查看服务器", "查看美国服务器", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CountryRowView* row = shown->row(c.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->row().name, u8(c.name));
        EXPECT_EQ(row->drillDown()->toolTip(), u8(c.tooltip));
        EXPECT_EQ(row->drillDown()->accessibleName(), u8(c.label));
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
        EXPECT_EQ(effect != nullptr, c.faded);
        if (effect) EXPECT_DOUBLE_EQ(effect->opacity(), 0.55);
        EXPECT_TRUE(row->isEnabled());
    }
}

TEST_F(CountryRowViewTest, ColumnsLieWhereTheHeaderPutsThem) {
    open(std::nullopt);
    auto shown = page();
    ASSERT_FALSE(showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-geometry")).isNull());
    for (CountryRowView* row : shown->rows) {
        SCOPED_TRACE(row->row().countryCode);
        EXPECT_EQ(row->height(), 54);
        const int right = row->width() - 12;
        const QRect actions = row->drillDown()->parentWidget()->geometry();
        const QRect load = row->load()->parentWidget()->geometry();
        const QRect latency = row->latency()->parentWidget()->geometry();
        EXPECT_EQ(actions.right() + 1, right);
        EXPECT_EQ(actions.width(), 148);
        EXPECT_EQ(load.width(), 100);
        EXPECT_EQ(load.right() + 1, actions.left());
        EXPECT_EQ(latency.width(), 84);
        EXPECT_EQ(latency.right() + 1, load.left());
        EXPECT_EQ(row->latency()->x(), 0);
        EXPECT_EQ(row->load()->x(), 0);
        EXPECT_EQ(row->badge()->x(), 12);
        EXPECT_EQ(row->badge()->size(), QSize(32, 32));
        if (row->drillDown()->isVisible()) {
            EXPECT_EQ(row->drillDown()->size(), QSize(22, 30));
            EXPECT_EQ(row->drillDown()->geometry().right() + 1, actions.width());
        }
        if (row->provincesLink()->isVisible()) {
            EXPECT_EQ(row->provincesLink()->x(), 0);
            EXPECT_GE(row->provincesLink()->width(), row->provincesLink()->sizeHint().width());
        }
    }
}

TEST_F(CountryRowViewTest, ClicksPinNavigateAndOpenServers) {
    open(std::nullopt);
    auto shown = page();
    ASSERT_FALSE(showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-before-clicks")).isNull());

    QTest::mouseClick(shown->row("CN")->provincesLink(), Qt::LeftButton);
    QTest::mouseClick(shown->row("CN")->drillDown(), Qt::LeftButton);
    EXPECT_EQ(navigations, (std::vector<DesignFrame>{DesignFrame::M04, DesignFrame::M04}));
    EXPECT_FALSE(places().serverList);

    QTest::mouseClick(shown->row("JP")->drillDown(), Qt::LeftButton);
    ASSERT_TRUE(places().serverList);
    EXPECT_EQ(places().serverList->countryCode, "JP");
    model->nodeChoice().closeServerList();

    // In maintenance: pressable, and the model ignores it.
    QTest::mouseClick(shown->row("DE"), Qt::LeftButton, {}, QPoint(200, 27));
    settle();
    EXPECT_TRUE(nodes.pins.empty());
    EXPECT_EQ(places().pinningId, std::nullopt);

    // A press on the name pins the country; meanwhile every row is disabled.
    nodes.pinDelay = 2s;
    QTest::mouseClick(shown->row("JP"), Qt::LeftButton, {}, shown->row("JP")->nameLabel()->geometry().center());
    settle();
    EXPECT_EQ(places().pinningId, u8("country:JP"));
    for (CountryRowView* row : shown->rows) EXPECT_FALSE(row->isEnabled()) << row->row().countryCode;
    QTest::mouseClick(shown->row("CN")->drillDown(), Qt::LeftButton);
    EXPECT_EQ(navigations.size(), 2u);
    showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-pinning-japan"));

    advance(3s);
    ASSERT_EQ(nodes.pins.size(), 1u);
    EXPECT_EQ(nodes.pins[0], (PinTarget{PinScope::Country, "JP"}));
    EXPECT_EQ(places().pinningId, std::nullopt);
    rebuild(*shown);
    EXPECT_EQ(shown->row("JP")->mark(), CountryRowTestMark::Pinned);
    EXPECT_TRUE(shown->row("JP")->checkMark()->isVisible());
    for (CountryRowView* row : shown->rows) EXPECT_TRUE(row->isEnabled()) << row->row().countryCode;
    showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-pinned-japan"));
}

TEST_F(CountryRowViewTest, HoverLiftsAnUnpinnedRowOnlyUnderThePointer) {
    open(std::nullopt);
    auto shown = page();
    QImage shot = showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-no-hover"));
    ASSERT_FALSE(shot.isNull());
    CountryRowView* jp = shown->row("JP");
    EXPECT_FALSE(jp->isHovering());
    EXPECT_EQ(countryRowTestFill(shot, *jp), QivColors::Background::card.color());

    QTest::mouseMove(&shown->window, jp->geometry().center());
    QIV_ASSERT_EVENTUALLY(jp->isHovering(), test::patienceMs);
    shot = showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-hover-japan"));
    EXPECT_EQ(countryRowTestFill(shot, *jp), QivColors::Background::page.color());
    EXPECT_EQ(countryRowTestFill(shot, *shown->row("CN")), QivColors::Background::card.color());

    QTest::mouseMove(&shown->window, shown->row("CN")->geometry().center());
    QIV_ASSERT_EVENTUALLY(!jp->isHovering(), test::patienceMs);
    EXPECT_TRUE(shown->row("CN")->isHovering());
}

// Asks the row for its menu as a right click does and hands the menu that opens to `act`; returns its texts.
QStringList countryRowTestMenu(CountryRowView& row, const std::function<void(QMenu&)>& act) {
    // What the window system sends on a right click.
    const QPoint at(row.width() / 3, row.height() / 2);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, row.mapToGlobal(at));
    QApplication::sendEvent(&row, &request);
    QMenu* menu = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        test::patienceMs);
    EXPECT_TRUE(opened);
    if (!opened) return {};
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    act(*menu);
    (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, test::patienceMs);
    return texts;
}

TEST_F(CountryRowViewTest, TheContextMenuOffersWhatTheRowCanDo) {
    open(std::nullopt);
    auto shown = page();
    ASSERT_FALSE(showAndGrab(shown->window, QStringLiteral("vpn-nodes-country-rows-menus")).isNull());
    struct Case {
        const char* code;
        QStringList items;
    } cases[] = {
        {"JP", {u8("固定此国家"), u8("查看服务器")}},
        {"CN", {u8("固定此国家"), u8("查看省份")}},
        {"US", {u8("固定此国家")}},
        {"DE", {u8("固定此国家"), u8("查看服务器")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QStringList texts = countryRowTestMenu(*shown->row(c.code), [&](QMenu& menu) {
            showAndGrab(menu, QStringLiteral("vpn-nodes-country-row-menu-") + QString::fromLatin1(c.code));
            menu.close();
        });
        EXPECT_EQ(texts, c.items);
    }

    auto choose = [&](const char* code, const char* item) {
        countryRowTestMenu(*shown->row(code), [item](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == u8(item)) action->trigger();
            menu.close();
        });
        settle();
    };
    choose("CN", "查看省份");
    EXPECT_EQ(navigations, std::vector<DesignFrame>{DesignFrame::M04});
    choose("JP", "查看服务器");
    ASSERT_TRUE(places().serverList);
    EXPECT_EQ(places().serverList->countryCode, "JP");
    model->nodeChoice().closeServerList();
    choose("JP", "固定此国家");
    advance(1s);
    ASSERT_EQ(nodes.pins.size(), 1u);
    EXPECT_EQ(nodes.pins[0], (PinTarget{PinScope::Country, "JP"}));
}

}  // namespace
}  // namespace qiv::test
