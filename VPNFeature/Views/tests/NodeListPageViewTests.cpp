#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "ShellFeature/Commands/ShellCommand.h"
#include "ShellFeature/Commands/ShellShortcut.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/RunTask.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Kit/LatencyLabel.h"
#include "VPNFeature/Views/Kit/LoadBarView.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/PageKeys.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"
#include "VPNFeature/Views/Nodes/AutoCard.h"
#include "VPNFeature/Views/Nodes/CountryRowView.h"
#include "VPNFeature/Views/Nodes/CurrentLineCard.h"
#include "VPNFeature/Views/Nodes/InboundCard.h"
#include "VPNFeature/Views/Nodes/NodeListPageView.h"
#include "VPNFeature/Views/Nodes/SegmentPicker.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"
#include "TestSupport/Patience.h"

#include <QtGui/QAction>
#include <QtGui/QInputMethodEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <initializer_list>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
using NodeListPageTestContent = NodeListPageView::Content;
using NodeListPageTestSegment = NodeListPresentation::Segment;

CountrySummary nodeListPageTestCountry(std::string code, std::optional<const char*> name, std::int64_t nodes,
                                       std::optional<std::int64_t> latency, LoadLevel load,
                                       std::optional<std::int64_t> provinces = std::nullopt) {
    CountrySummary country;
    country.countryCode = std::move(code);
    if (name) country.countryName = *name;
    country.nodeCount = nodes;
    country.routeType = provinces ? RouteType::InboundCN : RouteType::Outbound;
    country.hasAreas = provinces.has_value();
    country.provinceCount = provinces;
    country.minLatencyMs = latency;
    country.loadLevel = load;
    return country;
}

// Japan (a city by name and another by its display name), the United States,
// mainland China's inbound lines (one node in Guangdong) and Germany in
// maintenance; `extra` more countries make the list longer than the page.
NodeCatalog nodeListPageTestCatalog(bool inbound, int extra = 0) {
    NodeCatalog catalog;
    catalog.countries.push_back(nodeListPageTestCountry("JP", "日本", 2, 48, LoadLevel::Normal));
    catalog.countries.push_back(nodeListPageTestCountry("US", "美国", 1, 162, LoadLevel::Busy));
    if (inbound) catalog.countries.push_back(nodeListPageTestCountry("CN", "中国", 1, 96, LoadLevel::Full, 2));
    catalog.countries.push_back(nodeListPageTestCountry("DE", "德国", 1, std::nullopt, LoadLevel::Maintenance));
    const char* more[] = {"FR", "GB", "SG", "KR", "AU", "CA", "IT", "ES", "NL", "SE", "CH", "BR"};
    for (int i = 0; i < extra && i < int(std::size(more)); ++i)
        catalog.countries.push_back(nodeListPageTestCountry(more[i], std::nullopt, 3, 60 + 20 * i, LoadLevel::Normal));

    Node osaka = nodeOf("jp2", "JP");
    osaka.city = "osaka";
    osaka.cityName = "大阪";
    Node losAngeles = nodeOf("us1", "US");
    losAngeles.city = "LA";
    losAngeles.cityName = "洛杉矶";
    catalog.nodes = {nodeOf("jp1", "JP"), osaka, losAngeles, nodeOf("de1", "DE")};
    if (inbound) {
        Node guangzhou = nodeOf("cn1", "CN", RouteType::InboundCN);
        guangzhou.city = "广州";
        guangzhou.provinceCode = "GD";
        guangzhou.provinceName = "广东";
        catalog.nodes.push_back(guangzhou);
    }
    return catalog;
}

// Zhejiang is known only to the areas: no node lies in it.
NodeAreas nodeListPageTestAreas() {
    NodeAreas areas;
    areas.countryCode = "CN";
    areas.provinceCount = 2;
    areas.nodeCount = 1;
    areas.areas = {
        AreaSummary{AreaCode::East, "华东", {ProvinceSummary{"ZJ", "浙江", 0, std::nullopt, LoadLevel::Normal}}},
        AreaSummary{AreaCode::South, "华南", {ProvinceSummary{"GD", "广东", 1, 96, LoadLevel::Full}}}};
    return areas;
}

// The page in a window as the VPN page shows it: inset on the page colour,
// the menus' find and reload actions on the window, and a field beside the
// page standing for the rest of the window.
struct NodeListPageTestWindow {
    QWidget window;
    NodeListPageView* page = nullptr;
    QLineEdit* beside = nullptr;
    int finds = 0;
    int reloads = 0;

    NodeListPageTestWindow(VPNHomeModel& model, bool stacked, QSize size, bool withBeside = false) {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QivColors::Background::page.color());
        window.setPalette(palette);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(12, 4, 12, 12);
        row->setSpacing(12);
        if (withBeside) {
            beside = new QLineEdit(&window);
            beside->setFixedWidth(120);
            row->addWidget(beside, 0, Qt::AlignTop);
        }
        page = new NodeListPageView(model.connection(), model.nodeChoice(), stacked, &window);
        row->addWidget(page, 1);
        addAction(ShellCommand::Find, finds);
        addAction(ShellCommand::Reload, reloads);
        window.resize(size);
    }

    void addAction(ShellCommand command, int& runs) {
        auto* action = new QAction(&window);
        action->setShortcut(shortcut(command)->keySequence());
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &window, [&runs] { ++runs; });
        window.addAction(action);
    }

    QImage grab(const QString& name) { return showAndGrab(window, QStringLiteral("vpn-nodes-page-") + name); }

    std::vector<std::string> shownCodes() const {
        std::vector<std::string> codes;
        for (CountryRowView* row : page->rowViews()) codes.push_back(row->row().countryCode);
        return codes;
    }
};

struct NodeListPageTest : VPNViewFixture {
    ~NodeListPageTest() override { finishInFlightWork(); }

    std::vector<DesignFrame> navigations;

    // A model whose catalogue has been loaded (or has failed to load).
    void open(std::optional<NodeCatalog> catalog, bool start = true) {
        finishInFlightWork();
        nodes.catalog = std::move(catalog);
        nodes.areas = nodeListPageTestAreas();
        build();
        navigate = [this](DesignFrame frame) { navigations.push_back(frame); };
        if (start) runTask(model->start());
        settle();
    }

    void reloadWith(std::optional<NodeCatalog> catalog) {
        nodes.catalog = std::move(catalog);
        runTask(model->nodeChoice().reloadCatalog());
        settle();
    }
};

// Types into the search field as the user would: a Latin text key by key,
// any other through the input method; `replace` empties the field first.
void nodeListPageTestType(QLineEdit& field, const QString& text, bool replace = true) {
    if (replace) {
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
    }
    bool latin = true;
    for (QChar c : text) latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(&field, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&field, &commit);
}

QRect nodeListPageTestOn(const QWidget& widget, const QWidget& page) {
    return QRect(widget.mapTo(&page, QPoint(0, 0)), widget.size());
}

TEST_F(NodeListPageTest, EachContentStateWideAndStacked) {
    enum class Reach { Idle, Loading, Loaded, Empty, Failed };
    struct Case {
        const char* name;
        Reach reach;
        NodeListPageTestContent content;
        const char* text;  // the empty or failure text
    } cases[] = {
        {"idle", Reach::Idle, NodeListPageTestContent::Placeholder, nullptr},
        {"loading", Reach::Loading, NodeListPageTestContent::Placeholder, nullptr},
        {"loaded", Reach::Loaded, NodeListPageTestContent::Rows, nullptr},
        {"empty", Reach::Empty, NodeListPageTestContent::Empty, "暂无可用节点"},
        {"failed", Reach::Failed, NodeListPageTestContent::Failed, VPNStrings::catalogLoadFailed},
    };
    for (bool stacked : {false, true}) {
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name) + (stacked ? "-stacked" : "-wide");
            SCOPED_TRACE(name.toStdString());
            nodes.catalogDelay = c.reach == Reach::Loading ? 10s : 0s;
            open(c.reach == Reach::Failed  ? std::nullopt
                 : c.reach == Reach::Empty ? std::optional(NodeCatalog{})
                                           : std::optional(nodeListPageTestCatalog(true)),
                 c.reach != Reach::Idle && c.reach != Reach::Loading);
            if (c.reach == Reach::Loading) (void)begin(model->start());
            settle();

            NodeListPageTestWindow shown(*model, stacked, stacked ? QSize(760, 680) : QSize(1180, 760));
            const QImage shot = shown.grab(name);
            ASSERT_FALSE(shot.isNull());
            NodeListPageView& page = *shown.page;
            EXPECT_EQ(page.objectName(), QStringLiteral("vpn.nodes"));
            EXPECT_EQ(page.content(), c.content);
            EXPECT_EQ(page.placeholder()->isVisible(), c.content == NodeListPageTestContent::Placeholder);
            EXPECT_EQ(page.rowsArea()->isVisible(), c.content == NodeListPageTestContent::Rows);
            EXPECT_EQ(page.columnHeader()->isVisible(), c.content == NodeListPageTestContent::Rows);
            EXPECT_EQ(page.emptyLabel()->isVisible(), c.content == NodeListPageTestContent::Empty);
            EXPECT_EQ(page.retryButton()->isVisible(), c.content == NodeListPageTestContent::Failed);
            EXPECT_TRUE(page.searchBox()->isVisible());
            EXPECT_TRUE(page.autoCard()->isVisible());
            EXPECT_TRUE(page.currentLineCard()->isVisible());
            EXPECT_EQ(page.searchField()->placeholderText(), u8("搜索国家、城市或省份"));
            EXPECT_EQ(page.searchField()->accessibleName(), u8("搜索国家、城市或省份"));

            switch (c.content) {
                case NodeListPageTestContent::Placeholder: {
                    EXPECT_EQ(page.placeholder()->accessibleName(), u8("正在加载节点"));
                    // The first bar lies where the rows begin, on the page colour.
                    const QRect first = nodeListPageTestOn(*page.placeholder(), shown.window);
                    const QPoint inside = first.topLeft() + QPoint(first.width() / 2, 23);
                    EXPECT_EQ(shot.pixelColor(inside * shot.devicePixelRatio()), QivColors::Background::page.color());
                    // A gap of 10 under a bar 46 high.
                    const QPoint gap = first.topLeft() + QPoint(first.width() / 2, 46 + 5);
                    EXPECT_EQ(shot.pixelColor(gap * shot.devicePixelRatio()), QivColors::Background::card.color());
                    EXPECT_TRUE(page.shownRows().empty());
                    break;
                }
                case NodeListPageTestContent::Rows: {
                    const auto expected =
                        NodeListPresentation::rows(places().catalog, NodeListPageTestSegment::All, QString(),
                                                   model->nodeChoice().pinnedScope(), {"浙江", "广东"});
                    EXPECT_EQ(page.shownRows(), expected);
                    EXPECT_EQ(shown.shownCodes(), (std::vector<std::string>{"JP", "US", "CN", "DE"}));
                    for (std::size_t i = 1; i < page.rowViews().size(); ++i)
                        EXPECT_EQ(page.rowViews()[i]->y() - page.rowViews()[i - 1]->geometry().bottom() - 1, 4);
                    const auto* header = page.columnHeader();
                    EXPECT_EQ(header->findChild<QLabel*>("country")->text(), u8("国家与地区"));
                    EXPECT_EQ(header->findChild<QLabel*>("latency")->text(), u8("延迟"));
                    EXPECT_EQ(header->findChild<QLabel*>("load")->text(), u8("繁忙程度"));
                    break;
                }
                case NodeListPageTestContent::Empty:
                    EXPECT_EQ(page.emptyLabel()->text(), u8(c.text));
                    EXPECT_TRUE(page.shownRows().empty());
                    break;
                case NodeListPageTestContent::Failed:
                    EXPECT_EQ(page.failureLabel()->text(), u8(c.text));
                    EXPECT_EQ(page.failureLabel()->text(), places().catalogState.text());
                    EXPECT_EQ(page.retryButton()->text(), u8("重试"));
                    EXPECT_EQ(page.retryButton()->size(), QSize(120, 38));
                    EXPECT_EQ(page.retryButton()->y() - page.failureLabel()->geometry().bottom() - 1, 12);
                    break;
            }
            finishInFlightWork();
        }
    }
}

TEST_F(NodeListPageTest, RetryReloadsThroughThePlaceholderToTheRows) {
    open(std::nullopt);
    NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
    ASSERT_FALSE(shown.grab("retry-before").isNull());
    ASSERT_EQ(shown.page->content(), NodeListPageTestContent::Failed);
    const int loads = nodes.catalogLoads;

    // Still failing: the message again, one more load.
    QTest::mouseClick(shown.page->retryButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(nodes.catalogLoads, loads + 1);
    EXPECT_EQ(shown.page->content(), NodeListPageTestContent::Failed);

    nodes.catalog = nodeListPageTestCatalog(false);
    nodes.catalogDelay = 2s;
    QTest::mouseClick(shown.page->retryButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(nodes.catalogLoads, loads + 2);
    EXPECT_EQ(places().catalogState, LoadState::loading());
    EXPECT_EQ(shown.page->content(), NodeListPageTestContent::Placeholder);
    EXPECT_TRUE(shown.page->placeholder()->isVisible());
    shown.grab("retry-loading");

    advance(3s);
    EXPECT_EQ(shown.page->content(), NodeListPageTestContent::Rows);
    EXPECT_EQ(shown.shownCodes(), (std::vector<std::string>{"JP", "US", "DE"}));
    shown.grab("retry-loaded");
}

TEST_F(NodeListPageTest, TheSegmentPickerFollowsTheInboundCountriesAndKeepsTheSegment) {
    open(nodeListPageTestCatalog(false));
    NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
    ASSERT_FALSE(shown.grab("segments-without-inbound").isNull());
    NodeListPageView& page = *shown.page;
    EXPECT_FALSE(page.segmentPicker()->isVisible());
    EXPECT_FALSE(page.inboundCard()->isVisible());
    EXPECT_EQ(page.inboundCard()->height(), 0);
    // The search box takes the picker's room.
    EXPECT_EQ(page.searchBox()->geometry().right() + 1, page.listPanel()->width() - 20);

    reloadWith(nodeListPageTestCatalog(true));
    EXPECT_TRUE(page.segmentPicker()->isVisible());
    EXPECT_EQ(page.segmentPicker()->segments(),
              (std::vector<NodeListPageTestSegment>{NodeListPageTestSegment::All, NodeListPageTestSegment::Inbound}));
    EXPECT_TRUE(page.inboundCard()->isVisible());
    EXPECT_EQ(page.inboundCard()->y(), page.currentLineCard()->geometry().bottom() + 1 + 16);
    EXPECT_EQ(page.segmentPicker()->geometry().right() + 1, page.listPanel()->width() - 20);
    EXPECT_EQ(page.segmentPicker()->x() - page.searchBox()->geometry().right() - 1, 12);
    shown.grab("segments-all");

    QTest::mouseClick(page.segmentPicker()->button(NodeListPageTestSegment::Inbound), Qt::LeftButton);
    EXPECT_EQ(page.segment(), NodeListPageTestSegment::Inbound);
    EXPECT_EQ(shown.shownCodes(), std::vector<std::string>{"CN"});
    shown.grab("segments-inbound");

    // The inbound countries gone: the picker hides, the segment stays.
    reloadWith(nodeListPageTestCatalog(false));
    EXPECT_FALSE(page.segmentPicker()->isVisible());
    EXPECT_FALSE(page.inboundCard()->isVisible());
    EXPECT_EQ(page.segment(), NodeListPageTestSegment::Inbound);
    EXPECT_EQ(page.content(), NodeListPageTestContent::Empty);
    EXPECT_EQ(page.emptyLabel()->text(), u8("暂无可用节点"));
    shown.grab("segments-inbound-hidden");
    // A search of blanks in an empty segment is a search that found nothing.
    nodeListPageTestType(*page.searchField(), QStringLiteral("  "));
    EXPECT_EQ(page.emptyLabel()->text(), u8("没有找到匹配的国家、城市或省份"));
    nodeListPageTestType(*page.searchField(), QString());

    reloadWith(nodeListPageTestCatalog(true));
    EXPECT_TRUE(page.segmentPicker()->isVisible());
    EXPECT_TRUE(page.segmentPicker()->button(NodeListPageTestSegment::Inbound)->isChecked());
    EXPECT_FALSE(page.segmentPicker()->button(NodeListPageTestSegment::All)->isChecked());
    EXPECT_EQ(shown.shownCodes(), std::vector<std::string>{"CN"});

    QTest::mouseClick(page.segmentPicker()->button(NodeListPageTestSegment::All), Qt::LeftButton);
    EXPECT_EQ(shown.shownCodes(), (std::vector<std::string>{"JP", "US", "CN", "DE"}));
}

TEST_F(NodeListPageTest, SearchFindsNamesCodesCitiesAndProvinces) {
    nodes.areasDelay = 5s;
    open(nodeListPageTestCatalog(true));
    NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
    ASSERT_FALSE(shown.grab("search-before").isNull());
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, qiv::test::patienceMs));
    QLineEdit& field = *shown.page->searchField();
    field.setFocus(Qt::MouseFocusReason);

    // Before the areas come, a province only they know finds nothing.
    nodeListPageTestType(field, u8("浙江"));
    EXPECT_EQ(shown.page->content(), NodeListPageTestContent::Empty);
    EXPECT_EQ(shown.page->emptyLabel()->text(), u8("没有找到匹配的国家、城市或省份"));
    shown.grab("search-no-match");
    const QLineEdit* before = &field;
    const int cursor = field.cursorPosition();
    advance(6s);
    ASSERT_TRUE(places().areas);
    // The model's change redraws the rows under the same search, field and cursor.
    EXPECT_EQ(shown.shownCodes(), std::vector<std::string>{"CN"});
    EXPECT_EQ(shown.page->searchField(), before);
    EXPECT_TRUE(field.hasFocus());
    EXPECT_EQ(field.cursorPosition(), cursor);
    EXPECT_EQ(field.text(), u8("浙江"));

    struct Case {
        const char* search;
        std::vector<std::string> codes;
    } cases[] = {
        {"", {"JP", "US", "CN", "DE"}},
        {"日本", {"JP"}},                   // name
        {"jp", {"JP"}},                     // code, any case
        {"  Jp  ", {"JP"}},                 // trimmed
        {"大阪", {"JP"}},                   // a city's display name
        {"osaka", {"JP"}},                  // the same city's own name
        {"洛杉矶", {"US"}},                 // display name over the city "LA"
        {"广东", {"CN"}},                   // a node's province
        {"cn", {"CN"}},                     // mainland China by its code
        {"   ", {"JP", "US", "CN", "DE"}},  // blanks are no search
        {"国", {"US", "CN", "DE"}},         // part of a name
        {"zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        nodeListPageTestType(field, u8(c.search));
        EXPECT_EQ(shown.page->search(), u8(c.search));
        EXPECT_EQ(shown.shownCodes(), c.codes);
        EXPECT_EQ(shown.page->content(),
                  c.codes.empty() ? NodeListPageTestContent::Empty : NodeListPageTestContent::Rows);
        if (c.codes.empty()) EXPECT_EQ(shown.page->emptyLabel()->text(), u8("没有找到匹配的国家、城市或省份"));
    }
    nodeListPageTestType(field, QStringLiteral("o"));
    shown.grab("search-o");
}

TEST_F(NodeListPageTest, ANewPageStartsFresh) {
    open(nodeListPageTestCatalog(true));
    {
        NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
        ASSERT_FALSE(shown.grab("fresh-first").isNull());
        QTest::mouseClick(shown.page->segmentPicker()->button(NodeListPageTestSegment::Inbound), Qt::LeftButton);
        nodeListPageTestType(*shown.page->searchField(), QStringLiteral("cn"));
        EXPECT_EQ(shown.shownCodes(), std::vector<std::string>{"CN"});
    }
    NodeListPageTestWindow again(*model, false, QSize(1180, 760));
    ASSERT_FALSE(again.grab("fresh-second").isNull());
    EXPECT_EQ(again.page->segment(), NodeListPageTestSegment::All);
    EXPECT_TRUE(again.page->search().isEmpty());
    EXPECT_FALSE(again.page->searchField()->hasFocus());
    EXPECT_EQ(again.shownCodes(), (std::vector<std::string>{"JP", "US", "CN", "DE"}));
}

TEST_F(NodeListPageTest, APinInFlightDisablesTheRowsAndTheAutomaticCard) {
    open(nodeListPageTestCatalog(true));
    NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
    ASSERT_FALSE(shown.grab("pin-before").isNull());
    NodeListPageView& page = *shown.page;
    CountryRowView* japan = page.rowViews().front();
    ASSERT_EQ(japan->row().countryCode, "JP");

    nodes.pinDelay = 2s;
    QTest::mouseClick(japan, Qt::LeftButton, {}, japan->nameLabel()->geometry().center());
    settle();
    ASSERT_EQ(places().pinningId, u8("country:JP"));
    for (CountryRowView* row : page.rowViews()) {
        SCOPED_TRACE(row->row().countryCode);
        EXPECT_FALSE(row->isEnabled());
        EXPECT_EQ(row->spinner()->isVisible(), row == japan);
    }
    EXPECT_FALSE(page.autoCard()->isEnabled());
    EXPECT_TRUE(page.autoCard()->checkMark()->isVisible());
    shown.grab("pin-in-flight");

    advance(3s);
    EXPECT_EQ(places().pinningId, std::nullopt);
    ASSERT_EQ(nodes.pins.size(), 1u);
    // The same row, told it is pinned now.
    EXPECT_EQ(page.rowViews().front(), japan);
    EXPECT_TRUE(japan->row().isPinned);
    EXPECT_TRUE(japan->checkMark()->isVisible());
    for (CountryRowView* row : page.rowViews()) EXPECT_TRUE(row->isEnabled()) << row->row().countryCode;
    EXPECT_TRUE(page.autoCard()->isEnabled());
    EXPECT_FALSE(page.autoCard()->isSelected());
    shown.grab("pin-done");

    // Back to the automatic line, left in flight when the test ends.
    QTest::mouseClick(page.autoCard(), Qt::LeftButton);
    settle();
    EXPECT_EQ(places().pinningId, u8("auto"));
    EXPECT_FALSE(japan->isEnabled());
}

TEST_F(NodeListPageTest, CtrlFAndCtrlRWinOverTheWindowsActions) {
    open(nodeListPageTestCatalog(true));
    NodeListPageTestWindow shown(*model, false, QSize(1300, 760), true);
    ASSERT_FALSE(shown.grab("keys").isNull());
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, qiv::test::patienceMs));
    const QKeySequence find = shortcut(ShellCommand::Find)->keySequence();
    const QKeySequence reload = shortcut(ShellCommand::Reload)->keySequence();
    ASSERT_EQ(find, QKeySequence(Qt::CTRL | Qt::Key_F));
    ASSERT_EQ(reload, QKeySequence(Qt::CTRL | Qt::Key_R));
    auto press = [](QWidget& focused, const QKeySequence& key) {
        focused.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&focused, key[0].key(), key[0].keyboardModifiers());
        settle();
    };

    // From beside the page and from a row: the search field takes the keyboard.
    nodeListPageTestType(*shown.page->searchField(), QStringLiteral("jp"));
    ASSERT_EQ(shown.shownCodes(), std::vector<std::string>{"JP"});
    for (QWidget* from : std::initializer_list<QWidget*>{shown.beside, shown.page->rowViews().back()}) {
        press(*from, find);
        EXPECT_TRUE(shown.page->searchField()->hasFocus());
    }
    EXPECT_EQ(shown.page->searchField()->selectedText(), QStringLiteral("jp"));
    EXPECT_EQ(shown.finds, 0);

    // Rows shown: the catalogue loads again.
    const int loads = nodes.catalogLoads;
    press(*shown.page->searchField(), reload);
    EXPECT_EQ(nodes.catalogLoads, loads + 1);
    press(*shown.beside, reload);
    EXPECT_EQ(nodes.catalogLoads, loads + 2);
    EXPECT_EQ(shown.reloads, 0);
    EXPECT_EQ(shown.page->search(), QStringLiteral("jp"));

    // Once the page is gone from the window, the window's actions have the keys.
    shown.page->hide();
    EXPECT_FALSE(shown.page->keys()->isClaiming());
    press(*shown.beside, find);
    press(*shown.beside, reload);
    EXPECT_EQ(shown.finds, 1);
    EXPECT_EQ(shown.reloads, 1);
    EXPECT_EQ(nodes.catalogLoads, loads + 2);
}

TEST_F(NodeListPageTest, CtrlRRetriesAFailedLoad) {
    open(std::nullopt);
    NodeListPageTestWindow shown(*model, true, QSize(760, 680));
    ASSERT_FALSE(shown.grab("keys-failed").isNull());
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, qiv::test::patienceMs));
    nodes.catalog = nodeListPageTestCatalog(false);
    shown.page->retryButton()->setFocus();
    QTest::keyClick(shown.page->retryButton(), Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shown.page->content(), NodeListPageTestContent::Rows);
    EXPECT_EQ(shown.reloads, 0);
}

TEST_F(NodeListPageTest, TheListLoadsTheAreasWhenItComesOnScreenWithoutThem) {
    struct Case {
        const char* name;
        bool loadedBefore;
        bool hideAtOnce;  // hidden before the task's turn
        int loads;
    } cases[] = {
        {"without-areas", false, false, 1},
        {"with-areas", true, false, 1},
        {"hidden-at-once", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nodes.areaLoads = 0;
        open(nodeListPageTestCatalog(true));
        if (c.loadedBefore) runTask(model->nodeChoice().loadAreas());
        ASSERT_EQ(nodes.areaLoads, c.loadedBefore ? 1 : 0);
        NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
        shown.window.show();
        if (c.hideAtOnce) shown.window.hide();
        settle();
        EXPECT_EQ(nodes.areaLoads, c.loads);
        EXPECT_EQ(places().areas.has_value(), c.loads > 0);
        // Shown again: the areas are there, or the load that was cut off runs now.
        shown.window.hide();
        shown.window.show();
        settle();
        EXPECT_EQ(nodes.areaLoads, 1);
        EXPECT_TRUE(places().areas);
    }
}

TEST_F(NodeListPageTest, AFailedAreasLoadShowsNothingAndIsTriedOnTheNextShow) {
    open(nodeListPageTestCatalog(true));
    nodes.areas.reset();
    NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
    ASSERT_FALSE(shown.grab("areas-failed").isNull());
    settle();
    EXPECT_EQ(nodes.areaLoads, 1);
    EXPECT_EQ(places().areasState, LoadState::failed(u8(VPNStrings::areasLoadFailed)));
    EXPECT_EQ(shown.page->content(), NodeListPageTestContent::Rows);
    // Without the areas a province is found only through the nodes.
    nodeListPageTestType(*shown.page->searchField(), u8("浙江"));
    EXPECT_EQ(shown.page->content(), NodeListPageTestContent::Empty);
    nodeListPageTestType(*shown.page->searchField(), u8("广东"));
    EXPECT_EQ(shown.shownCodes(), std::vector<std::string>{"CN"});

    nodes.areas = nodeListPageTestAreas();
    shown.window.hide();
    shown.window.show();
    settle();
    EXPECT_EQ(nodes.areaLoads, 2);
    nodeListPageTestType(*shown.page->searchField(), u8("浙江"));
    EXPECT_EQ(shown.shownCodes(), std::vector<std::string>{"CN"});
}

void nodeListPageTestHeaderMatchesRows(const NodeListPageView& page) {
    const QWidget* header = page.columnHeader();
    for (CountryRowView* row : page.rowViews()) {
        SCOPED_TRACE(row->row().countryCode);
        const QRect latency = nodeListPageTestOn(*row->latency()->parentWidget(), page);
        const QRect load = nodeListPageTestOn(*row->load()->parentWidget(), page);
        const QRect actions = nodeListPageTestOn(*row->drillDown()->parentWidget(), page);
        const QRect headerLatency = nodeListPageTestOn(*header->findChild<QLabel*>("latency"), page);
        EXPECT_EQ(headerLatency.left(), latency.left());
        EXPECT_EQ(headerLatency.width(), latency.width());
        EXPECT_EQ(nodeListPageTestOn(*header->findChild<QLabel*>("load"), page).left(), load.left());
        const QRect headerActions = nodeListPageTestOn(*header->findChild<QWidget*>("actions"), page);
        EXPECT_EQ(headerActions.left(), actions.left());
        EXPECT_EQ(headerActions.width(), actions.width());
        EXPECT_EQ(nodeListPageTestOn(*header->findChild<QLabel*>("country"), page).left(),
                  nodeListPageTestOn(*row, page).left() + 12);
    }
}

// However many countries a peer lists, the list makes only the rows in sight:
// five and five thousand make as many rows and labels in a page of one size,
// also after resizing; the last country is reached by scrolling and pins on
// a click, and Tab goes from row to row down past the rows first in sight,
// Space pinning the one it reached.
TEST_F(NodeListPageTest, TheListMakesOnlyTheRowsInSight) {
    struct Seen {
        int made = 0;
        int labels = 0;
    };
    const auto seen = [](const NodeListPageView& page) {
        return Seen{int(page.rowViews().size()), int(page.rowsArea()->findChildren<QivElidedLabel*>().size())};
    };
    std::vector<Seen> opened;
    std::vector<Seen> resized;
    for (const HostileCount& count : hostileCounts()) {
        SCOPED_TRACE(count.name);
        // A pin takes a code of two letters: the first rows and the last have one.
        const auto code = [&count](int i) {
            if (i == count.records - 1) return std::string("ZZ");
            if (i < 26 * 25) return std::string{char('A' + i / 26), char('A' + i % 26)};
            return "X" + std::to_string(i);
        };
        NodeCatalog catalog;
        for (int i = 0; i < count.records; ++i)
            catalog.countries.push_back(nodeListPageTestCountry(code(i), std::nullopt, 1, 40 + i % 100, LoadLevel::Normal));
        open(catalog);
        NodeListPageTestWindow shown(*model, false, QSize(1180, 400));
        shown.grab(QStringLiteral("count-%1").arg(count.records));
        NodeListPageView& page = *shown.page;
        ASSERT_EQ(page.shownRows().size(), std::size_t(count.records));
        QScrollArea* area = page.rowsArea();
        const int pitch = int(CountryRowView::rowHeight) + 4;
        const int inSight = area->viewport()->height() / pitch + 3;
        EXPECT_LE(int(page.rowViews().size()), inSight);
        opened.push_back(seen(page));

        // The last country: scrolled to, its row is made where it belongs and pins on a click.
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const std::string lastCode = page.shownRows().back().countryCode;
        CountryRowView* last = page.rowView(lastCode);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(last->height(), int(CountryRowView::rowHeight));
        EXPECT_TRUE(area->viewport()->rect().contains(nodeListPageTestOn(*last, *area->viewport())));
        EXPECT_LE(int(page.rowViews().size()), inSight);
        if (count.records > 20) EXPECT_EQ(page.rowView(page.shownRows().front().countryCode), nullptr);
        const auto made = page.rowViews();
        for (std::size_t i = 1; i < made.size(); ++i)
            EXPECT_EQ(made[i]->y() - made[i - 1]->geometry().bottom() - 1, 4);
        nodeListPageTestHeaderMatchesRows(page);
        shown.grab(QStringLiteral("count-%1-end").arg(count.records));
        nodes.pinDelay = 2s;
        QTest::mouseClick(last, Qt::LeftButton, {}, last->nameLabel()->geometry().center());
        settle();
        EXPECT_EQ(places().pinningId, u8("country:") + QString::fromStdString(lastCode));
        advance(3s);
        EXPECT_EQ(places().pinningId, std::nullopt);
        EXPECT_EQ(nodes.pins.size(), 1u);

        // Tab goes from row to row (past each row's own buttons), down past the rows first in sight.
        bar->setValue(0);
        settle();
        shown.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window, patienceMs));
        CountryRowView* first = page.rowView(page.shownRows().front().countryCode);
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::TabFocusReason);
        // Short of the last country, pinned already.
        const int steps = std::min(count.records - 2, 8);
        for (int step = 1; step <= steps; ++step) {
            for (int press = 0; press < 4; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                settle();
                if (qobject_cast<CountryRowView*>(QApplication::focusWidget())) break;
            }
            CountryRowView* row = page.rowView(page.shownRows()[std::size_t(step)].countryCode);
            ASSERT_NE(row, nullptr) << step;
            EXPECT_EQ(QApplication::focusWidget(), row) << step;
            EXPECT_TRUE(area->viewport()->rect().contains(nodeListPageTestOn(*row, *area->viewport()))) << step;
            EXPECT_LE(int(page.rowViews().size()), inSight + 1) << step;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(places().pinningId,
                  u8("country:") + QString::fromStdString(page.shownRows()[std::size_t(steps)].countryCode));
        shown.grab(QStringLiteral("count-%1-keyboard").arg(count.records));
        advance(3s);
        EXPECT_EQ(nodes.pins.size(), 2u);

        QApplication::focusWidget()->clearFocus();
        bar->setValue(0);
        shown.window.resize(1000, 380);
        settle();
        EXPECT_LE(int(page.rowViews().size()), inSight);
        resized.push_back(seen(page));
        nodes.pins.clear();
    }
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[0].made, opened[1].made) << "the list is shorter than five rows";
    EXPECT_EQ(opened[0].labels, opened[1].labels);
    EXPECT_EQ(resized[0].made, resized[1].made);
    EXPECT_EQ(resized[0].labels, resized[1].labels);
}

TEST_F(NodeListPageTest, WideGeometry) {
    open(nodeListPageTestCatalog(true, 12));
    NodeListPageTestWindow shown(*model, false, QSize(1180, 760));
    ASSERT_FALSE(shown.grab("geometry-wide").isNull());
    NodeListPageView& page = *shown.page;
    EXPECT_EQ(page.frame()->scrollArea(), nullptr) << "only the country list scrolls";
    const QRect panel = nodeListPageTestOn(*page.listPanel(), page);
    const QRect line = nodeListPageTestOn(*page.currentLineCard(), page);
    const QRect inbound = nodeListPageTestOn(*page.inboundCard(), page);
    EXPECT_EQ(panel, QRect(0, 0, page.width() - 320 - 20, page.height()));
    EXPECT_EQ(line.width(), 320);
    EXPECT_EQ(inbound.width(), 320);
    EXPECT_EQ(line.topLeft(), QPoint(panel.right() + 1 + 20, 0));
    EXPECT_EQ(inbound.top(), line.bottom() + 1 + 16);

    // Inside the panel: padding 20, the top bar, the automatic card 14 below.
    EXPECT_EQ(page.searchBox()->geometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(page.searchBox()->height(), 40);
    EXPECT_EQ(page.autoCard()->geometry(), QRect(20, 20 + 40 + 14, panel.width() - 40, 72));
    const QRect header = nodeListPageTestOn(*page.columnHeader(), page);
    EXPECT_EQ(header.top(), 20 + 40 + 14 + 72 + 14);
    EXPECT_EQ(nodeListPageTestOn(*page.rowsArea(), page).top(), header.bottom() + 1 + 14);
    EXPECT_EQ(nodeListPageTestOn(*page.rowsArea(), page).bottom(), panel.bottom() - 20);

    ASSERT_GT(page.rowsArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(page.rowsArea()->verticalScrollBar()->isVisible());
    nodeListPageTestHeaderMatchesRows(page);
    page.rowsArea()->verticalScrollBar()->setValue(page.rowsArea()->verticalScrollBar()->maximum());
    shown.grab("geometry-wide-scrolled");
}

TEST_F(NodeListPageTest, StackedGeometry) {
    open(nodeListPageTestCatalog(true, 12));
    NodeListPageTestWindow shown(*model, true, QSize(760, 680));
    ASSERT_FALSE(shown.grab("geometry-stacked").isNull());
    NodeListPageView& page = *shown.page;
    QScrollArea* whole = page.frame()->scrollArea();
    ASSERT_NE(whole, nullptr);
    const int width = whole->viewport()->width();
    EXPECT_GE(page.listPanel()->height(), 560);
    EXPECT_EQ(page.listPanel()->geometry(), QRect(0, 0, width, 560));
    EXPECT_EQ(page.currentLineCard()->geometry().topLeft(), QPoint(0, 580));
    EXPECT_EQ(page.currentLineCard()->width(), width);
    EXPECT_EQ(page.inboundCard()->y(), page.currentLineCard()->geometry().bottom() + 1 + 16);
    EXPECT_GT(whole->verticalScrollBar()->maximum(), 0) << "the whole page scrolls";
    EXPECT_GT(page.rowsArea()->verticalScrollBar()->maximum(), 0);
    nodeListPageTestHeaderMatchesRows(page);
    whole->verticalScrollBar()->setValue(whole->verticalScrollBar()->maximum());
    shown.grab("geometry-stacked-scrolled");
}

}  // namespace
}  // namespace qiv::test
