#include "VPNFeature/Views/Page/VPNPageView.h"
#include "VPNFeature/Views/tests/VPNViewFixture.h"

#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "VPNFeature/Views/Home/VPNHomeView.h"
#include "VPNFeature/Views/Nodes/CountryRowView.h"
#include "VPNFeature/Views/Nodes/NodeListPageView.h"
#include "VPNFeature/Views/Nodes/ProvincePageView.h"
#include "VPNFeature/Views/Nodes/ServerListPageView.h"
#include "VPNFeature/Views/Page/TopLevelPageWindow.h"
#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"
#include "VPNFeature/Views/Speedtest/SpeedtestPageView.h"
#include "VPNFeature/Views/Speedtest/SpeedtestUnavailableView.h"
#include "VPNFeature/tests/SpeedtestModelFixture.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <set>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;
using Screen = VPNPageView::Screen;

CountrySummary japan() {
    CountrySummary country;
    country.countryCode = "JP";
    return country;
}

struct PageView : VPNViewFixture {
    int homes = 0;

    VPNPageScreens screens() {
        VPNPageScreens made;
        made.home = [this](VPNConnectionModel&, VPNNodeChoiceModel&, bool) {
            ++homes;
            auto* home = new QLabel(QStringLiteral("home"));
            home->setObjectName(QStringLiteral("test.home"));
            return home;
        };
        return made;
    }

    std::unique_ptr<VPNPageView> page(std::optional<DesignFrame> frame) {
        auto view = std::make_unique<VPNPageView>(*model, frame, false, screens());
        view->resize(1000, 700);
        return view;
    }

    void showPage(QWidget* view) {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view, qiv::test::patienceMs));
        settle();
    }

    // A connect that fails with a server's message, which becomes the toast.
    void failWith(const char* message) {
        nodes.profiles.push_back(std::make_exception_ptr(DomainError::server(500, message)));
        model->connection().connect(false, "user");
        settle();
        settle();
        ASSERT_EQ(state().toastMessage, u8(message));
    }
};

TEST_F(PageView, HandlesTheVPNFramesAndNoOther) {
    EXPECT_TRUE(VPNPageView::handles(std::nullopt));
    const std::set<DesignFrame> handled{DesignFrame::M01, DesignFrame::M02, DesignFrame::M03, DesignFrame::M04,
                                        DesignFrame::M14, DesignFrame::M19, DesignFrame::M20, DesignFrame::M31,
                                        DesignFrame::M32, DesignFrame::M35};
    for (const DesignFrame frame : allDesignFrames)
        EXPECT_EQ(VPNPageView::handles(frame), handled.contains(frame)) << toWire(frame);
}

TEST_F(PageView, EachFrameShowsItsScreen) {
    build();
    struct Case {
        std::optional<DesignFrame> frame;
        Screen screen;
    } cases[] = {
        {std::nullopt, Screen::Home},
        {DesignFrame::M01, Screen::Home},
        {DesignFrame::M02, Screen::Home},
        {DesignFrame::M19, Screen::Home},
        {DesignFrame::M20, Screen::Home},
        {DesignFrame::M35, Screen::Home},
        {DesignFrame::M03, Screen::NodeList},
        {DesignFrame::M04, Screen::ProvincePage},
        {DesignFrame::M14, Screen::SpeedtestUnavailable},
        {DesignFrame::M31, Screen::SpeedtestUnavailable},
        {DesignFrame::M32, Screen::SpeedtestUnavailable},
    };
    for (const Case& c : cases) {
        const auto view = page(c.frame);
        showPage(view.get());
        EXPECT_EQ(view->screenKind(), c.screen) << (c.frame ? toWire(*c.frame) : "none");
        EXPECT_EQ(view->frame(), c.frame.value_or(DesignFrame::M01));
        // Inset 4 at the top and 12 elsewhere.
        EXPECT_EQ(view->screen()->geometry(), QRect(12, 4, 1000 - 24, 700 - 16));
    }
    EXPECT_EQ(homes, 6);

    // The page's own node screens.
    for (const DesignFrame frame : {DesignFrame::M03, DesignFrame::M04}) {
        VPNPageView view(*model, frame, false);
        view.resize(1000, 700);
        ASSERT_FALSE(showAndGrab(view, QStringLiteral("page-own-") + QString::fromLatin1(toWire(frame))).isNull());
        if (frame == DesignFrame::M03)
            EXPECT_NE(qobject_cast<NodeListPageView*>(view.screen()), nullptr);
        else
            EXPECT_NE(qobject_cast<ProvincePageView*>(view.screen()), nullptr);
    }

    const auto speedtest = page(DesignFrame::M31);
    ASSERT_FALSE(showAndGrab(*speedtest, QStringLiteral("page-speedtest-unavailable")).isNull());
    auto* unavailable = qobject_cast<SpeedtestUnavailableView*>(speedtest->screen());
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->text(), u8("网络测速暂不可用"));
    EXPECT_TRUE(unavailable->findChildren<QAbstractButton*>().isEmpty());
}

TEST_F(PageView, TheHomeFramesShowTheHomeScreen) {
    build();
    for (const bool stacked : {false, true}) {
        VPNPageView view(*model, DesignFrame::M02, stacked);
        view.resize(stacked ? 900 : 1200, 800);
        ASSERT_FALSE(
            showAndGrab(view, stacked ? QStringLiteral("page-home-stacked") : QStringLiteral("page-home")).isNull());
        auto* home = qobject_cast<VPNHomeView*>(view.screen());
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->isStacked(), stacked);
        EXPECT_EQ(home->geometry(), view.rect().adjusted(12, 4, -12, -12));
    }
}

TEST_F(PageView, TheStackedFlagFollowsTheWindowAndRebuildsOnlyScreensThatTakeIt) {
    build();
    VPNPageView view(*model, DesignFrame::M01, false);
    view.resize(1000, 800);
    ASSERT_FALSE(showAndGrab(view, QStringLiteral("page-home-before-narrowing")).isNull());
    for (const bool stacked : {true, false}) {
        const QPointer<QWidget> before = view.screen();
        view.setStacked(stacked);
        EXPECT_EQ(view.isStacked(), stacked);
        auto* home = qobject_cast<VPNHomeView*>(view.screen());
        ASSERT_NE(home, nullptr);
        EXPECT_NE(home, before.data());
        EXPECT_EQ(home->isStacked(), stacked);
        EXPECT_TRUE(home->isVisible());
        EXPECT_EQ(home->geometry(), view.rect().adjusted(12, 4, -12, -12));
        // The old screen is off the page at once and gone once the loop runs.
        EXPECT_TRUE(before.isNull() || !before->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(before.isNull());
        ASSERT_FALSE(showAndGrab(view, stacked ? QStringLiteral("page-home-restacked")
                                               : QStringLiteral("page-home-side-by-side-again"))
                         .isNull());
    }
    // The same flag again changes nothing.
    const QWidget* kept = view.screen();
    view.setStacked(false);
    EXPECT_EQ(view.screen(), kept);

    // The unavailable notice takes no flag and stays.
    view.setFrame(DesignFrame::M14);
    const QWidget* notice = view.screen();
    view.setStacked(true);
    EXPECT_EQ(view.screen(), notice);
    EXPECT_EQ(view.screenKind(), Screen::SpeedtestUnavailable);
}

// A node screen whose button opens a country's server list: the model's
// change swaps the screen while the button's click handler still runs.
TEST_F(PageView, AScreenThatSwitchesTheScreenFromItsOwnClickHandlerSurvivesTheHandler) {
    NodeCatalog catalog;
    Node node = nodeOf("jp1", "JP");
    node.available = true;
    catalog.nodes.push_back(node);
    nodes.catalog = catalog;
    build();
    runTask(model->nodeChoice().reloadCatalog());

    QPointer<QWidget> listScreen;
    QPointer<QPushButton> button;
    bool aliveAfterTheChange = false;
    VPNPageScreens made;
    made.nodeList = [&](VPNConnectionModel&, VPNNodeChoiceModel& nodeChoice, bool) {
        auto* screen = new QWidget;
        listScreen = screen;
        button = new QPushButton(QStringLiteral("日本"), screen);
        button->setGeometry(20, 20, 120, 40);
        QObject::connect(button, &QPushButton::clicked, screen, [&, screen, choice = &nodeChoice] {
            const QPointer<QWidget> self(screen);
            choice->openServerList(japan());
            aliveAfterTheChange = !self.isNull();
            // The handler goes on with its own widget, as a real one does.
            if (self) self->setProperty("handled", true);
        });
        return screen;
    };
    VPNPageView view(*model, DesignFrame::M03, false, made);
    view.resize(1000, 700);
    showPage(&view);
    ASSERT_EQ(view.screenKind(), Screen::NodeList);
    ASSERT_NE(button, nullptr);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(aliveAfterTheChange);
    EXPECT_EQ(view.screenKind(), Screen::ServerList);
    EXPECT_NE(view.screen(), listScreen.data());
    ASSERT_FALSE(listScreen.isNull());
    EXPECT_TRUE(listScreen->property("handled").toBool());
    EXPECT_FALSE(listScreen->isVisible());
    // Deleted once the event loop is back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(listScreen.isNull());
    EXPECT_TRUE(view.screen()->isVisible());
}

TEST_F(PageView, AServerListStaysOnlyOnTheFrameItBelongsTo) {
    NodeCatalog catalog;
    for (auto [id, country, province] : {std::tuple{"jp1", "JP", ""}, std::tuple{"gd1", "CN", "GD"}}) {
        Node node = nodeOf(id, country);
        node.available = true;
        if (*province) node.provinceCode = province;
        catalog.nodes.push_back(node);
    }
    nodes.catalog = catalog;
    build();
    runTask(model->nodeChoice().reloadCatalog());
    const ServerListTarget country{"JP", std::nullopt, u8("日本")};
    const ServerListTarget province{"CN", "GD", u8("广东")};
    struct Case {
        const char* name;
        ServerListTarget target;
        DesignFrame frame;
        bool stays;
    } cases[] = {
        {"a country on the node list", country, DesignFrame::M03, true},
        {"a country on the province page", country, DesignFrame::M04, false},
        {"a province on the province page", province, DesignFrame::M04, true},
        {"a province on the node list", province, DesignFrame::M03, false},
        {"a province on the speed test", province, DesignFrame::M14, false},
        {"a country at home", country, DesignFrame::M01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.target.provinceCode) {
            ProvinceSummary province;
            province.provinceCode = *c.target.provinceCode;
            province.name = c.target.title.toStdString();
            model->nodeChoice().openServerList(province);
        } else {
            model->nodeChoice().openServerList(japan());
        }
        ASSERT_TRUE(places().serverList.has_value());
        const auto view = page(c.frame);
        EXPECT_EQ(places().serverList.has_value(), c.stays);
        if (c.stays) EXPECT_EQ(view->screenKind(), Screen::ServerList);
        model->nodeChoice().closeServerList();
    }
    // Closed while shown: back to the list.
    model->nodeChoice().openServerList(japan());
    const auto view = page(DesignFrame::M03);
    EXPECT_EQ(view->screenKind(), Screen::ServerList);
    model->nodeChoice().closeServerList();
    EXPECT_EQ(view->screenKind(), Screen::NodeList);
}

TEST_F(PageView, ShownItTellsAndStartsTheModelAndHandsOverItsWindow) {
    build();
    const auto view = page(DesignFrame::M01);
    EXPECT_FALSE(model->connection().isPageShown());
    showPage(view.get());
    EXPECT_TRUE(model->connection().isPageShown());
    EXPECT_EQ(tunnel.statusSubscriptions, 1);  // started
    EXPECT_EQ(model->connection().pageVisibility().window(), TopLevelPageWindow::of(view.get()));
    EXPECT_TRUE(model->connection().pageVisibility().isOnScreen());

    view->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->connection().pageVisibility().isOnScreen(); }, test::patienceMs));
    EXPECT_FALSE(model->connection().pageVisibility().isOnScreen());
    view->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), qiv::test::patienceMs));
    EXPECT_TRUE(model->connection().pageVisibility().isOnScreen());

    view->hide();
    EXPECT_FALSE(model->connection().isPageShown());
    EXPECT_FALSE(model->connection().pageVisibility().isOnScreen());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), qiv::test::patienceMs));
    settle();
    EXPECT_EQ(tunnel.statusSubscriptions, 1);  // observing once, reloading each time
    EXPECT_GE(nodes.catalogLoads, 2);

    // Moved into another window: the visibility follows.
    QWidget host;
    host.resize(1000, 700);
    view->setParent(&host);
    host.show();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, qiv::test::patienceMs));
    EXPECT_EQ(model->connection().pageVisibility().window(), TopLevelPageWindow::of(&host));
    EXPECT_TRUE(model->connection().pageVisibility().isOnScreen());
    view->setParent(nullptr);
}

TEST_F(PageView, AHeldBackPromptComesOutWhenThePageIsShown) {
    build();
    model->connection().answerPageInViewFromVisibility();
    model->connection().deferPrompt(VPNPrompt::connectionInvalid(), false);
    const auto view = page(DesignFrame::M01);
    EXPECT_EQ(state().prompt, std::nullopt);
    showPage(view.get());
    EXPECT_EQ(state().prompt, VPNPrompt::connectionInvalid());
    EXPECT_TRUE(model->connection().isVPNPageInView());
}

TEST_F(PageView, AHeldBackPromptComesOutWhenTheMinimisedWindowIsRestored) {
    build();
    const auto view = page(DesignFrame::M01);
    showPage(view.get());
    view->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connection().pageVisibility().isOnScreen(); }, test::patienceMs));
    model->connection().deferPrompt(VPNPrompt::connectionInvalid(), false);
    EXPECT_EQ(state().prompt, std::nullopt);
    view->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), qiv::test::patienceMs));
    settle();
    EXPECT_EQ(state().prompt, VPNPrompt::connectionInvalid());
}

TEST_F(PageView, ThePromptLayerLiesOverThePageOnlyWithoutAWindowLayer) {
    build();
    model->connection().showIPProtection();
    const auto view = page(DesignFrame::M01);
    ASSERT_FALSE(showAndGrab(*view, QStringLiteral("page-with-prompt")).isNull());
    auto* overlay = qobject_cast<VPNPromptOverlay*>(view->promptLayer());
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->showsDialog());
    EXPECT_EQ(overlay->geometry(), view->screen()->geometry());

    ShellWindowModalHost host;
    VPNPromptOverlay::attach(model->connection(), host);
    EXPECT_EQ(view->promptLayer(), nullptr);
    const auto another = page(DesignFrame::M02);
    EXPECT_EQ(another->promptLayer(), nullptr);
}

TEST_F(PageView, AToastGoesAfterThreeSecondsUnlessANewerTextReplacedIt) {
    build();
    const auto view = page(DesignFrame::M01);
    showPage(view.get());
    failWith("服务繁忙");
    ASSERT_NE(view->toast(), nullptr);
    ASSERT_FALSE(showAndGrab(*view, QStringLiteral("page-toast")).isNull());
    const QRect toast = view->toast()->geometry();
    EXPECT_NEAR(toast.center().x(), view->screen()->geometry().center().x(), 1);
    EXPECT_EQ(toast.bottom() + 1, view->screen()->geometry().bottom() + 1 - 44);
    advance(2s);
    EXPECT_EQ(state().toastMessage, u8("服务繁忙"));
    // A newer text at 2 s: the first wait ends without taking it away.
    failWith("线路繁忙");
    advance(2s);
    EXPECT_EQ(state().toastMessage, u8("线路繁忙"));
    advance(1500ms);
    EXPECT_EQ(state().toastMessage, std::nullopt);
    EXPECT_EQ(view->toast(), nullptr);
}

TEST_F(PageView, AToastSetWhileThePageIsHiddenGetsItsThreeSecondsOnceShown) {
    build();
    const auto view = page(DesignFrame::M01);
    failWith("服务繁忙");
    advance(10s);
    EXPECT_EQ(state().toastMessage, u8("服务繁忙"));
    showPage(view.get());
    advance(2500ms);
    EXPECT_EQ(state().toastMessage, u8("服务繁忙"));
    view->hide();  // leaving cancels the wait and keeps the text
    advance(5s);
    EXPECT_EQ(state().toastMessage, u8("服务繁忙"));
    showPage(view.get());
    advance(3100ms);
    EXPECT_EQ(state().toastMessage, std::nullopt);
}

TEST_F(PageView, TheNodeListOpensAServerListWhoseBackButtonReturnsToTheList) {
    NodeCatalog catalog;
    CountrySummary japan;
    japan.countryCode = "JP";
    japan.countryName = "日本";
    japan.nodeCount = 2;
    catalog.countries = {japan};
    for (const char* id : {"jp1", "jp2"}) {
        Node node = nodeOf(id, "JP");
        node.available = true;
        catalog.nodes.push_back(node);
    }
    nodes.catalog = catalog;
    build();
    runTask(model->nodeChoice().reloadCatalog());
    // The window's search bar comes after the page in the focus chain.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new VPNPageView(*model, DesignFrame::M03, false);
    auto* searchBar = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(searchBar);
    window.resize(1100, 760);
    showPage(&window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    auto* list = qobject_cast<NodeListPageView*>(view->screen());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowViews().size(), 1u);
    QAbstractButton* drill = list->rowViews().front()->drillDown();
    ASSERT_TRUE(drill->isVisible());
    drill->setFocus();
    QTest::mouseClick(drill, Qt::LeftButton, {}, drill->rect().center());
    settle();
    EXPECT_FALSE(searchBar->hasFocus()) << "the keyboard stays on the page";
    EXPECT_TRUE(view->isAncestorOf(window.focusWidget()));

    ASSERT_EQ(view->screenKind(), Screen::ServerList);
    auto* servers = qobject_cast<ServerListPageView*>(view->screen());
    ASSERT_NE(servers, nullptr);
    ASSERT_FALSE(showAndGrab(window, QStringLiteral("page-server-list-from-node-list")).isNull());
    EXPECT_EQ(servers->backButton()->objectName(), QStringLiteral("vpn.serverList.back"));
    QTest::mouseClick(servers->backButton(), Qt::LeftButton, {}, servers->backButton()->rect().center());
    settle();
    EXPECT_FALSE(places().serverList.has_value());
    EXPECT_EQ(view->screenKind(), Screen::NodeList);
    EXPECT_NE(qobject_cast<NodeListPageView*>(view->screen()), nullptr);
}

// With speed-test services the speed-test frames show the speed test; a
// change of the stacked flag lays the same page out again, so a running test
// goes on.
TEST_F(PageView, TheSpeedTestFramesShowTheSpeedTestAndKeepItAcrossStacking) {
    auto repository = std::make_shared<ScriptedSpeedtestRepository>(clock);
    auto pinger = std::make_shared<ScriptedSpeedtestPinger>(clock);
    auto transport = std::make_shared<ScriptedSpeedtestTransport>(clock);
    repository->fallback = speedtestModelPlan(1);
    pinger->roundTrips["a"] = 50ms;
    transport->downloadScript.steps = {{1s, 1'250'000}, {2s, 2'500'000}};
    speedtestServices = SpeedtestServices{
        repository,
        std::make_shared<SpeedtestRunner>(SpeedtestServerSelector(pinger), transport),
        std::make_shared<InMemorySpeedtestHistoryStore>(),
        {},
        {},
    };
    build();
    VPNPageView view(*model, DesignFrame::M14, false);
    view.resize(1200, 800);
    showPage(&view);
    ASSERT_EQ(view.screenKind(), Screen::Speedtest);
    auto* page = qobject_cast<SpeedtestPageView*>(view.screen());
    ASSERT_NE(page, nullptr);
    (void)speedtestModelBegin(model->speedtest()->start());
    settle();
    ASSERT_TRUE(model->speedtest()->isRunning());
    ASSERT_FALSE(showAndGrab(view, QStringLiteral("page-speedtest-running")).isNull());

    view.setStacked(true);
    EXPECT_EQ(view.screen(), page);
    EXPECT_TRUE(model->speedtest()->isRunning()) << "the stacking change does not stop the test";

    // Leaving the frame ends it.
    view.setFrame(DesignFrame::M01);
    EXPECT_FALSE(model->speedtest()->isRunning());
    model->speedtest()->reset(false);
    advance(5s);
}
}  // namespace
}  // namespace qiv::test
