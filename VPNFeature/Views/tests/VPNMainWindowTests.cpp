#include "VPNFeature/Views/Page/VPNPageView.h"
#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellContentView.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Frame/ShellModalScope.h"
#include "TestSupport/Gui/ControlCoverage.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Home/FeatureRow.h"
#include "VPNFeature/Views/Home/HeroCard.h"
#include "VPNFeature/Views/Home/ModeLabel.h"
#include "VPNFeature/Views/Home/NetworkCardView.h"
#include "VPNFeature/Views/Home/NodePillView.h"
#include "VPNFeature/Views/Home/PowerButton.h"
#include "VPNFeature/Views/Home/PowerRing.h"
#include "VPNFeature/Views/Home/RightColumn.h"
#include "VPNFeature/Views/Home/VPNHomeView.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Kit/StatusPillView.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Nodes/CurrentLineCard.h"
#include "VPNFeature/Views/Nodes/NodeListPageView.h"
#include "VPNFeature/Views/Nodes/ProvinceCard.h"
#include "VPNFeature/Views/Nodes/ProvincePageView.h"
#include "VPNFeature/Views/Nodes/SegmentPicker.h"
#include "VPNFeature/Views/Nodes/ServerListPageView.h"
#include "VPNFeature/Views/Prompt/IPProtectionView.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <tuple>

namespace qiv::test {
namespace {

using Page = VPNViewFixture::GuidePage;

// The VPN page and its prompts in the real main window: the prompts come up
// in the shell's window-modal layer, over the whole window. The page follows
// the window's two-column width as the application wires it.
struct VPNMainWindow : VPNViewFixture {
    InMemorySidebarPreferenceStore preferences;
    std::unique_ptr<ShellState> shell;
    std::unique_ptr<MainShellView> window;
    VPNPageScreens screens;

    void open() {
        shell = std::make_unique<ShellState>(preferences, ShellAccountSummary::placeholder(), SidebarDestination::VPN,
                                             1280);
        VPNPromptOverlay::attach(model->connection(), shell->modalHost());
        window = std::make_unique<MainShellView>(
            *shell, QStringLiteral("1.0.0"),
            [this](SidebarDestination destination, std::optional<DesignFrame> frame) -> QWidget* {
                if (destination != SidebarDestination::VPN || !VPNPageView::handles(frame)) return nullptr;
                auto* page = new VPNPageView(*model, frame, shell->stacksTwoColumnPages(), screens);
                QObject::connect(shell.get(), &ShellState::changed, page,
                                 [this, page] { page->setStacked(shell->stacksTwoColumnPages()); });
                return page;
            });
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), qiv::test::patienceMs));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), qiv::test::patienceMs));
        settle();
    }

    void present(VPNPrompt prompt) {
        model->connection().deferPrompt(std::move(prompt), false);
        model->connection().presentDeferredPrompt();
        waitForTheFade();
    }

    // The layer fades in before it draws as itself; the fade's effect goes once it ends.
    void waitForTheFade() {
        ShellModalScope* scope = window->modalScope();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return scope->pane() && !scope->pane()->graphicsEffect(); }, test::patienceMs));
    }

    VPNPromptOverlay* layer() { return qobject_cast<VPNPromptOverlay*>(window->modalScope()->layer()); }

    VPNPageView* page() const { return qobject_cast<VPNPageView*>(window->content()->page()); }

    // 1280 leaves two columns beside the expanded sidebar, 1000 one.
    void resizeAcross(bool stacked, const QString& shot) {
        window->resize(stacked ? 1000 : 1280, 800);
        settle();
        ASSERT_EQ(shell->stacksTwoColumnPages(), stacked);
        ASSERT_FALSE(showAndGrab(*window, shot).isNull());
    }
};

// Japan in two cities and the mainland's inbound line in Guangdong; the
// mainland's areas: Shanghai in the east, Guangdong and Fujian in the south.
NodeCatalog vpnMainWindowCatalog() {
    NodeCatalog catalog;
    CountrySummary japan;
    japan.countryCode = "JP";
    japan.countryName = "日本";
    japan.nodeCount = 2;
    CountrySummary mainland;
    mainland.countryCode = "CN";
    mainland.countryName = "中国大陆";
    mainland.nodeCount = 1;
    mainland.routeType = RouteType::InboundCN;
    catalog.countries = {japan, mainland};
    Node tokyo = nodeOf("jp1", "JP");
    tokyo.name = "东京 01";
    tokyo.city = "东京";
    Node osaka = nodeOf("jp2", "JP");
    osaka.name = "大阪 01";
    osaka.city = "大阪";
    osaka.sort = 2;
    Node guangzhou = nodeOf("cn1", "CN", RouteType::InboundCN);
    guangzhou.provinceCode = "GD";
    guangzhou.city = "广州";
    catalog.nodes = {tokyo, osaka, guangzhou};
    return catalog;
}

NodeAreas vpnMainWindowAreas() {
    NodeAreas areas;
    areas.countryCode = "CN";
    areas.provinceCount = 3;
    areas.nodeCount = 3;
    areas.areas = {
        AreaSummary{AreaCode::East, "华东", {ProvinceSummary{"SH", "上海", 1, 40, LoadLevel::Normal}}},
        AreaSummary{AreaCode::South,
                    "华南",
                    {ProvinceSummary{"GD", "广东", 1, 30, LoadLevel::Normal},
                     ProvinceSummary{"FJ", "福建", 1, 50, LoadLevel::Normal}}},
    };
    return areas;
}

// Crossing the two-column width lays each node page out again rather than
// building it anew: the country list keeps its search, its segment and the
// search field's focus, the province page its area and clicked province,
// the server list its city.
TEST_F(VPNMainWindow, CrossingTheTwoColumnWidthKeepsWhatEachNodePageHolds) {
    nodes.catalog = vpnMainWindowCatalog();
    nodes.areas = vpnMainWindowAreas();
    build();
    open();

    shell->open(DesignFrame::M03);
    settle();
    ASSERT_NE(page(), nullptr);
    auto* countries = qobject_cast<NodeListPageView*>(page()->screen());
    ASSERT_NE(countries, nullptr);
    const QPointer<NodeListPageView> sameCountries(countries);
    QTest::mouseClick(countries->segmentPicker()->button(NodeListPresentation::Segment::Inbound), Qt::LeftButton);
    countries->searchField()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(countries->searchField(), QStringLiteral("CN"));
    settle();
    ASSERT_EQ(countries->segment(), NodeListPresentation::Segment::Inbound);
    ASSERT_EQ(countries->shownRows().size(), 1u);
    for (const bool stacked : {true, false}) {
        SCOPED_TRACE(stacked ? "countries stacked" : "countries side by side");
        resizeAcross(stacked, stacked ? QStringLiteral("main-window-countries-stacked")
                                      : QStringLiteral("main-window-countries-side-by-side"));
        ASSERT_EQ(page()->screen(), sameCountries.data());
        EXPECT_EQ(countries->isStacked(), stacked);
        EXPECT_EQ(countries->frame()->scrollArea() != nullptr, stacked);
        EXPECT_EQ(countries->search(), QStringLiteral("CN"));
        EXPECT_EQ(countries->segment(), NodeListPresentation::Segment::Inbound);
        EXPECT_TRUE(countries->searchField()->hasFocus());
        ASSERT_EQ(countries->shownRows().size(), 1u);
        EXPECT_EQ(countries->shownRows().front().countryCode, "CN");
        EXPECT_TRUE(countries->listPanel()->isVisible());
        // Stacked, the list card lies over the side cards; side by side, beside them.
        const QRect list = countries->listPanel()->geometry();
        const QRect side = countries->currentLineCard()->geometry();
        if (stacked)
            EXPECT_GT(side.top(), list.bottom());
        else
            EXPECT_GT(side.left(), list.right());
    }

    shell->open(DesignFrame::M04);
    settle();
    auto* provinces = qobject_cast<ProvincePageView*>(page()->screen());
    ASSERT_NE(provinces, nullptr);
    const QPointer<ProvincePageView> sameProvinces(provinces);
    ASSERT_NE(provinces->areaChip(AreaCode::South), nullptr);
    QTest::mouseClick(provinces->areaChip(AreaCode::South), Qt::LeftButton);
    settle();
    ASSERT_NE(provinces->provinceCard("FJ"), nullptr);
    QTest::mouseClick(provinces->provinceCard("FJ"), Qt::LeftButton);
    settle();
    ASSERT_EQ(provinces->selectedCode(), std::optional<std::string>("FJ"));
    for (const bool stacked : {true, false}) {
        SCOPED_TRACE(stacked ? "provinces stacked" : "provinces side by side");
        resizeAcross(stacked, stacked ? QStringLiteral("main-window-provinces-stacked")
                                      : QStringLiteral("main-window-provinces-side-by-side"));
        ASSERT_EQ(page()->screen(), sameProvinces.data());
        EXPECT_EQ(provinces->isStacked(), stacked);
        EXPECT_EQ(provinces->area(), std::optional(AreaCode::South));
        EXPECT_EQ(provinces->selectedCode(), std::optional<std::string>("FJ"));
        EXPECT_EQ(provinces->provinceCards().size(), 2u);
        EXPECT_TRUE(provinces->areaChip(AreaCode::South)->isChecked());
        EXPECT_TRUE(provinces->selectedDetails()->isVisible());
    }

    shell->open(DesignFrame::M03);
    settle();
    CountrySummary japan;
    japan.countryCode = "JP";
    japan.countryName = "日本";
    model->nodeChoice().openServerList(japan);
    settle();
    auto* servers = qobject_cast<ServerListPageView*>(page()->screen());
    ASSERT_NE(servers, nullptr);
    const QPointer<ServerListPageView> sameServers(servers);
    QAbstractButton* osaka = nullptr;
    for (QAbstractButton* chip : servers->chips())
        if (chip->text() == QStringLiteral("大阪")) osaka = chip;
    ASSERT_NE(osaka, nullptr);
    QTest::mouseClick(osaka, Qt::LeftButton);
    settle();
    ASSERT_EQ(servers->city(), std::optional(QStringLiteral("大阪")));
    for (const bool stacked : {true, false}) {
        SCOPED_TRACE(stacked ? "servers stacked" : "servers side by side");
        resizeAcross(stacked, stacked ? QStringLiteral("main-window-servers-stacked")
                                      : QStringLiteral("main-window-servers-side-by-side"));
        ASSERT_EQ(page()->screen(), sameServers.data());
        EXPECT_EQ(servers->isStacked(), stacked);
        EXPECT_EQ(servers->city(), std::optional(QStringLiteral("大阪")));
        ASSERT_EQ(servers->cards().size(), 1u);
        EXPECT_EQ(servers->cards().front()->fields().node.nodeId, "jp2");
        EXPECT_TRUE(osaka->isChecked());
        EXPECT_TRUE(model->nodeChoice().state().serverList.has_value()) << "the list stays open";
    }
    // Closed before the window goes: a page torn down with the window would
    // close it while the window's other pages are half gone.
    QTest::mouseClick(servers->backButton(), Qt::LeftButton);
    settle();
}

// The window goes while it holds two VPN pages, the one the shell replaced
// not yet deleted, each showing the open server list: the lists go with the
// window and close it, and no page builds a screen while the window is torn
// down.
TEST_F(VPNMainWindow, TearingDownAWindowWithTwoPagesOnAnOpenServerListBuildsNoScreen) {
    nodes.catalog = vpnMainWindowCatalog();
    build();
    bool tearingDown = false;
    int builtInTeardown = 0;
    screens.home = [&](VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked) -> QWidget* {
        builtInTeardown += tearingDown;
        return new VPNHomeView(connection, nodeChoice, stacked);
    };
    screens.nodeList = [&](VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked) -> QWidget* {
        builtInTeardown += tearingDown;
        return new NodeListPageView(connection, nodeChoice, stacked);
    };
    open();
    shell->open(DesignFrame::M03);
    settle();
    CountrySummary japan;
    japan.countryCode = "JP";
    japan.countryName = "日本";
    model->nodeChoice().openServerList(japan);
    settle();
    const QPointer<VPNPageView> first = page();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->screenKind(), VPNPageView::Screen::ServerList);

    // The shell builds the page again (the account gate came and went); the
    // page it replaced waits for the event loop to be deleted.
    shell->rebuildPage();
    const QPointer<VPNPageView> second = page();
    ASSERT_TRUE(first);
    ASSERT_NE(second, first);
    ASSERT_EQ(second->screenKind(), VPNPageView::Screen::ServerList);

    tearingDown = true;
    window.reset();
    EXPECT_EQ(builtInTeardown, 0);
    settle();
    EXPECT_FALSE(model->nodeChoice().state().serverList.has_value()) << "no page shows the list any more";
}

TEST_F(VPNMainWindow, APromptCoversTheWholeWindowAndEscapeAndTheBackdropCloseIt) {
    build();
    open();
    present(VPNPrompt::connectionInvalid());
    ASSERT_EQ(shell->modalHost().activeID(), QStringLiteral("vpn"));
    VPNPromptOverlay* overlay = layer();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->showsDialog());
    // The backdrop lies over the whole window, not only over the page.
    EXPECT_EQ(overlay->size(), window->modalScope()->size());
    EXPECT_EQ(overlay->container()->size(), overlay->size());
    EXPECT_EQ(overlay->container()->panelRect().width(), 420);
    ASSERT_FALSE(showAndGrab(*window, QStringLiteral("main-window-prompt")).isNull());

    // Escape reaches the dialog although the layer took the focus away from the page.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(shell->modalHost().isPresenting());

    // Another prompt; the backdrop in a corner of the window closes it.
    present(VPNPrompt::ipProtection());
    overlay = layer();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay->container(), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(shell->modalHost().isPresenting());
}

TEST_F(VPNMainWindow, FromOnePromptToAnotherTheLayerStaysAndShowsTheNewDialog) {
    build();
    open();
    present(VPNPrompt::connectionInvalid());
    QWidget* first = window->modalScope()->layer();
    ASSERT_NE(first, nullptr);
    // The IP-protection view asked for while the invalid-connection dialog is open.
    model->connection().showIPProtection();
    settle();
    EXPECT_EQ(window->modalScope()->layer(), first);
    VPNPromptOverlay* overlay = layer();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(qobject_cast<IPProtectionView*>(overlay->dialog()), nullptr);
    // Return presses "立即连接": closed, and a connect starts.
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    nodes.profileDelay = 100s;
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_FALSE(state().phase.is(VPNHomeModel::Phase::Kind::Idle));
}

TEST_F(VPNMainWindow, TheGuideCoversTheWindowUntilItHasAWindowOfItsOwn) {
    raiseGuide(Page::TunnelProgram, false);
    open();
    waitForTheFade();
    ASSERT_EQ(shell->modalHost().activeID(), QStringLiteral("vpn"));
    VPNPromptOverlay* overlay = layer();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->container()->panelRect().width(), 560);
    ASSERT_FALSE(showAndGrab(*window, QStringLiteral("main-window-guide")).isNull());
    // Escape answers no: the attempt ends.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->connection().hasPendingDecision());
    EXPECT_FALSE(shell->modalHost().isPresenting());
}

}  // namespace
}  // namespace qiv::test

namespace qiv::test {
namespace {

// The home's texts and controls as placed in the window, by name.
std::vector<std::pair<QString, QRect>> vpnHomeParts(const VPNHomeView& home, const QWidget& window) {
    const auto at = [&](const QWidget* widget) { return QRect(widget->mapTo(&window, QPoint()), widget->size()); };
    const HeroCard& hero = *home.heroCard();
    std::vector<std::pair<QString, QRect>> parts{
        {QStringLiteral("status pill"), at(hero.statusPill())},
        {QStringLiteral("mode label"), at(hero.modeLabel())},
        {QStringLiteral("ring"), at(hero.powerRing())},
        {QStringLiteral("timer"), at(hero.timerLabel())},
        {QStringLiteral("detail"), at(hero.detailLabel())},
        {QStringLiteral("node pill"), at(hero.nodePill())},
        {QStringLiteral("feature row"), at(hero.featureRow())},
        {QStringLiteral("network card"), at(home.rightColumn()->networkCard())},
    };
    return parts;
}

// From the window's minimum height up, at two columns and stacked, and with
// the status texts of each phase: no text or control of the home overlaps
// another, each lies inside its card, and the ring shrinks only as far as
// the card's height asks.
TEST_F(VPNMainWindow, NoPartOfTheHomeOverlapsAnotherAtAnyHeightFromTheMinimumUp) {
    build();
    open();
    enum class Ring { Full, Smaller, Either };
    const struct {
        int width, height;
        bool stacked;
        Ring ring;
    } sizes[] = {
        {1280, 600, false, Ring::Smaller}, {1600, 600, false, Ring::Smaller}, {1100, 600, true, Ring::Full},
        {900, 600, true, Ring::Full},      {1280, 640, false, Ring::Either},  {1280, 700, false, Ring::Full},
        {1280, 800, false, Ring::Full},    {1920, 1080, false, Ring::Full},
    };
    for (const auto& size : sizes) {
        const QString name = QStringLiteral("%1x%2").arg(size.width).arg(size.height);
        SCOPED_TRACE(name.toStdString());
        window->resize(size.width, size.height);
        settle();
        ASSERT_EQ(window->size(), QSize(size.width, size.height));
        ASSERT_EQ(shell->stacksTwoColumnPages(), size.stacked);
        auto* home = page()->findChild<VPNHomeView*>();
        ASSERT_NE(home, nullptr);
        ASSERT_EQ(home->isStacked(), size.stacked);
        ASSERT_FALSE(showAndGrab(*window, QStringLiteral("vpn-home-") + name).isNull());
        const HeroCard& hero = *home->heroCard();
        const PowerRing& ring = *hero.powerRing();
        if (size.ring == Ring::Full) EXPECT_EQ(ring.size(), QSize(280, 280));
        if (size.ring == Ring::Smaller) EXPECT_LT(ring.width(), 280);
        EXPECT_GE(ring.width(), int(VPNMetrics::ringMinimumOuter));
        EXPECT_EQ(ring.button()->size(), QSize(156, 156)) << "the button keeps its size";
        EXPECT_EQ(ring.button()->geometry().center(), ring.rect().center());

        const auto parts = vpnHomeParts(*home, *window);
        const QRect heroCard(hero.mapTo(window.get(), QPoint()), hero.size());
        const QRect column(home->rightColumn()->mapTo(window.get(), QPoint()), home->rightColumn()->size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto& [part, rect] = parts[i];
            EXPECT_FALSE(rect.isEmpty()) << part.toStdString();
            const QRect card = part == QStringLiteral("network card") ? column : heroCard;
            EXPECT_TRUE(card.contains(rect)) << part.toStdString() << " leaves its card";
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(rect.intersects(parts[j].second))
                    << part.toStdString() << " overlaps " << parts[j].first.toStdString();
        }
        // The timer's two lines of detail below it still clear the pill.
        EXPECT_LE(hero.detailLabel()->geometry().top() + hero.detailLabel()->maximumHeight(),
                  hero.nodePill()->geometry().top());
        if (!size.stacked) {
            // The two columns end at the page's bottom.
            EXPECT_EQ(heroCard.bottom(), column.bottom());
        }
    }
}

// The page's toast at 1280 × 800 lies over none of the home's controls (the
// feature cards sit where its first place would be), nor at the lowest window.
TEST_F(VPNMainWindow, TheToastCoversNoControlOfTheHome) {
    build();
    open();
    for (const QSize size : {QSize(1280, 800), QSize(1280, 600), QSize(900, 600)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        window->resize(size);
        settle();
        nodes.profiles.push_back(std::make_exception_ptr(DomainError::server(500, "服务繁忙，请稍后再试")));
        model->connection().connect(false, "user");
        settle();
        settle();
        QWidget* toast = page()->toast();
        ASSERT_NE(toast, nullptr);
        ASSERT_FALSE(showAndGrab(*window, QStringLiteral("vpn-home-toast-") + name).isNull());
        EXPECT_EQ(controlsCoveredBy(*toast), QStringList());
        EXPECT_TRUE(page()->rect().contains(QRect(toast->mapTo(page(), QPoint()), toast->size())));
        clock.advance(std::chrono::seconds(3));
        settle();
        ASSERT_EQ(page()->toast(), nullptr);
    }
}

// Enough countries to fill the list at the window's lowest height, the
// mainland's inbound line last, with its provinces to open.
NodeCatalog vpnMainWindowLongCatalog() {
    NodeCatalog catalog = vpnMainWindowCatalog();
    const std::vector<std::pair<const char*, const char*>> more = {
        {"US", "美国"}, {"SG", "新加坡"}, {"KR", "韩国"},   {"HK", "中国香港"}, {"TW", "中国台湾"},
        {"GB", "英国"}, {"DE", "德国"},   {"FR", "法国"},   {"CA", "加拿大"},   {"AU", "澳大利亚"}};
    std::vector<CountrySummary> countries = {catalog.countries.front()};
    for (const auto& [code, name] : more) {
        CountrySummary country;
        country.countryCode = code;
        country.countryName = name;
        country.nodeCount = 1;
        countries.push_back(country);
        Node node = nodeOf(std::string("n-") + code, code);
        node.name = std::string(name) + " 01";
        node.city = name;
        catalog.nodes.push_back(node);
    }
    countries.push_back(catalog.countries.back());
    catalog.countries = countries;
    for (Node& node : catalog.nodes) node.available = true;
    return catalog;
}

// The notice of a server pinned from its list comes up over the country
// list: where the page has room beside or between the rows it covers no
// control and no text of the page, at the lowest window in both layouts.
TEST_F(VPNMainWindow, ThePinnedNoticeOverTheCountryListCoversNoneOfIt) {
    nodes.catalog = vpnMainWindowLongCatalog();
    nodes.areas = vpnMainWindowAreas();
    build();
    open();
    // Each time a server other than the one pinned.
    for (const auto& [size, nodeId, title] : {std::tuple{QSize(1280, 600), "jp1", "东京 01"},
                                             std::tuple{QSize(900, 600), "jp2", "大阪 01"},
                                             std::tuple{QSize(1280, 800), "jp1", "东京 01"}}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        window->resize(size);
        shell->open(DesignFrame::M03);
        settle();
        auto* countries = qobject_cast<NodeListPageView*>(page()->screen());
        ASSERT_NE(countries, nullptr);
        CountrySummary japan;
        japan.countryCode = "JP";
        japan.countryName = "日本";
        model->nodeChoice().openServerList(japan);
        settle();
        auto* servers = qobject_cast<ServerListPageView*>(page()->screen());
        ASSERT_NE(servers, nullptr);
        QWidget* server = servers->card(nodeId);
        ASSERT_NE(server, nullptr);
        QTest::mouseClick(server, Qt::LeftButton);
        settle();
        clock.advance(std::chrono::seconds(1));
        settle();
        settle();
        ASSERT_NE(qobject_cast<NodeListPageView*>(page()->screen()), nullptr) << "the pin goes back to the countries";
        QWidget* toast = page()->toast();
        ASSERT_NE(toast, nullptr);
        ASSERT_TRUE(state().toastMessage.has_value());
        EXPECT_EQ(*state().toastMessage, QStringLiteral("已固定 ") + u8(title));
        ASSERT_FALSE(showAndGrab(*window, QStringLiteral("vpn-countries-toast-") + name).isNull());
        EXPECT_EQ(contentCoveredBy(*toast).join(QStringLiteral(" | ")).toStdString(), "");
        EXPECT_TRUE(page()->rect().contains(QRect(toast->mapTo(page(), QPoint()), toast->size())));
        // Beside the list where the page has a column to spare.
        const QRect list(countries->listPanel()->mapTo(window.get(), QPoint()), countries->listPanel()->size());
        if (!shell->stacksTwoColumnPages())
            EXPECT_FALSE(QRect(toast->mapTo(window.get(), QPoint()), toast->size()).intersects(list));
        clock.advance(std::chrono::seconds(3));
        settle();
        ASSERT_EQ(page()->toast(), nullptr);
    }
}

// The ring's size is a function of the card's height alone.
TEST(HeroCardRingTest, TheRingTakesWhatTheOtherRowsLeave) {
    const double rest = 330;
    const struct {
        double cardHeight;
        double outer;
    } rows[] = {
        {800, 280}, {610, 280}, {609, 279}, {560, 230}, {530.5, 200}, {500, 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cardHeight);
        EXPECT_EQ(HeroCard::ringOuterFor(row.cardHeight, rest), row.outer);
    }
    // The inner waves keep their share of the halo; the first ring and the button stay.
    const VPNMetrics::RingDiameters full = PowerRing::diametersFor(280);
    EXPECT_EQ(full.third, 244);
    EXPECT_EQ(full.second, 208);
    const VPNMetrics::RingDiameters small = PowerRing::diametersFor(230);
    EXPECT_EQ(small.outer, 230);
    EXPECT_EQ(small.third, 212);
    EXPECT_EQ(small.second, 194);
    EXPECT_EQ(small.first, 180);
    EXPECT_EQ(small.button, 156);
    EXPECT_EQ(PowerRing::diametersFor(100).outer, VPNMetrics::ringMinimumOuter);
}

}  // namespace
}  // namespace qiv::test
