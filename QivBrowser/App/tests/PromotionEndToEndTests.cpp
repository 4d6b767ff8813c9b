#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/Bridges/LoginWindowPresenter.h"
#include "QivBrowser/App/Bridges/MainWindowClosing.h"
#include "QivBrowser/App/Composition/PromotionHooksAssembly.h"
#include "QivBrowser/App/Services/SystemPromotionProbes.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"
#include "SettingsFeature/Promotions/PromotionCache.h"
#include "SettingsFeature/Promotions/PromotionPresentation.h"
#include "SettingsFeature/Promotions/PromotionProbes.h"
#include "SettingsFeature/Promotions/PromotionRules.h"
#include "SettingsFeature/Promotions/PromotionSchedule.h"
#include "SettingsFeature/Promotions/PromotionStamps.h"
#include "SettingsFeature/Views/Promotions/PromotionOverlayView.h"

#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Kit/AccountModalContainer.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Base64.h"
#include "CoreKit/Digest.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "DomainKit/DomainError.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/Views/Frame/ShellModalScope.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNSystem/Install/TunnelProgramControlling.h"

#include <QtCore/QBuffer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

struct PromotionEndToEndProgram final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// In front by the test's word (Xvfb has no say in it); the desktop's own
// readings of modal layers, typed text and input when a test gives them.
struct PromotionEndToEndProbes final : PromotionProbes {
    bool active = true;
    bool typing = false;
    const PromotionProbes* desktop = nullptr;
    bool isApplicationActive() const override { return active; }
    bool isUserTyping() const override { return typing || (desktop && desktop->isUserTyping()); }
    bool showsModalLayer() const override { return desktop && desktop->showsModalLayer(); }
    bool holdsUnsentText() const override { return desktop && desktop->holdsUnsentText(); }
    std::optional<Nanoseconds> sinceLastInput() const override {
        return desktop ? desktop->sinceLastInput() : std::nullopt;
    }
    std::optional<Nanoseconds> sinceLayerGone() const override {
        return desktop ? desktop->sinceLayerGone() : std::nullopt;
    }
};

// The container against the development backend on the manual clock, its
// main window shown, the application in front unless a test says otherwise.
struct PromotionEndToEnd : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    PromotionEndToEndProgram programControl;
    PromotionEndToEndProbes probes;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<MainShellView> window;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    PromotionEndToEnd() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string())); }
    ~PromotionEndToEnd() override {
        window.reset();
        if (container) runTask(container->stopBackgroundWork());
        container.reset();
        for (int step = 0; step < 20; ++step) {
            clock.advance(5s);
            QCoreApplication::processEvents();
        }
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    void build() {
        static int count = 0;
        AppBundle bundle;
        bundle.identifier = "com.example.qiv.promotion." + std::to_string(::getpid()) + "." + std::to_string(++count);
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        container = std::make_unique<AppContainer>(
            settings, bundle,
            AppContainer::Options{.services = services,
                                  .notifications = {},
                                  .browserEngine = scriptedBrowserEngine(std::make_shared<ScriptedBrowserPageLog>()),
                                  .memoryPressure = &test::SilentMemoryPressure::make,
                                  .promotionProbes = &probes});
    }

    void showWindow() {
        window = std::make_unique<MainShellView>(container->shell(), container->appVersion(), container->pageBuilder());
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), qiv::test::patienceMs));
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }

    // Moves the clock in steps, letting the event loop (and the backend's replies) run after each.
    // Each step gives the cycles it wakes 30 ms of real time; what the last
    // step must bring (a fetch from the backend, then the presentation) is
    // waited for as long as a busy machine needs.
    bool advanceUntil(const std::function<bool()>& done, Nanoseconds step, int steps) {
        for (int i = 0; i < steps; ++i) {
            if (done()) return true;
            clock.advance(step);
            spinUntil(done, 30ms);
        }
        return done();
    }
    bool advanceUntilItComes(const std::function<bool()>& done, Nanoseconds step, int steps) {
        return advanceUntil(done, step, steps) || spinUntil(done, std::chrono::milliseconds(test::patienceMs));
    }

    // Moves the clock without waiting on anything outside the process.
    void pass(Nanoseconds total, Nanoseconds step) {
        for (Nanoseconds done{0}; done < total; done += step) {
            clock.advance(step);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }

    PromotionPresentation& promotions() const { return container->promotions(); }
    std::string uid() const { return container->session().profile()->uid; }
};

TEST_F(PromotionEndToEnd, APopUpShowsOverTheMainWindowItsImpressionReachesTheBackendAndEscapeClosesIt) {
    build();
    showWindow();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    ASSERT_TRUE(advanceUntilItComes([&] { return promotions().active().has_value(); }, 100ms, 100));
    const auto& shown = promotions().active()->ad;
    EXPECT_EQ(shown.id, "ad-popup-1");
    EXPECT_EQ(shown.placement, "popup");
    EXPECT_EQ(container->shell().modalHost().activeID(), QString::fromLatin1(PromotionPresentation::sourceID));
    auto* overlay = window->findChild<PromotionOverlayView*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isSplash());
    ASSERT_FALSE(showAndGrab(*window, QStringLiteral("promotion-container-popup")).isNull());
    EXPECT_EQ(overlay->card()->size(), QSize(480, 560));
    // The backend's shortcuts reached the browser.
    EXPECT_EQ(container->browser().state().configuration.defaultShortcuts.front().title, "哔哩哔哩");

    // A second on screen: one impression, sent with the next flush.
    pass(1400ms, 200ms);
    runTask(container->services().graph->stack().telemetry().flush());
    std::vector<nlohmann::json> impressions;
    for (const auto& event : backend->recordedEvents()) {
        if (event["type"] == "promotion_impression") impressions.push_back(event);
    }
    ASSERT_EQ(impressions.size(), 1u);
    EXPECT_EQ(impressions[0]["props"]["promotion_id"], "ad-popup-1");
    EXPECT_EQ(impressions[0]["props"]["promotion_placement"], "popup");

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(promotions().active().has_value());
    EXPECT_FALSE(container->shell().modalHost().isPresenting());
    // The watch ends at its next look, and counts what was seen.
    pass(400ms, 100ms);
    // Seen: counted for the promotion and for its placement, under the hashed account.
    const auto stamps = PromotionStamps::load(settings, uid());
    ASSERT_TRUE(stamps.stamp("ad-popup-1").has_value());
    EXPECT_EQ(stamps.stamp("ad-popup-1")->count, 1);
    EXPECT_EQ(stamps.stamp("placement:popup")->count, 1);
}

TEST_F(PromotionEndToEnd, AnAddressHandedToTheSystemClosesThePromotionAndHoldsTheNextOneBack) {
    build();
    showWindow();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    Q_EMIT container->externalNavigation();
    // Held for 30 s: nothing in the cycles of the start-up window or the first one after.
    EXPECT_FALSE(advanceUntil([&] { return promotions().active().has_value(); }, 500ms, 56));
    EXPECT_FALSE(promotions().canPresent());
    // After it, the next cycle shows it.
    ASSERT_TRUE(advanceUntilItComes([&] { return promotions().active().has_value(); }, 500ms, 80));
    Q_EMIT container->externalNavigation();
    EXPECT_FALSE(promotions().active().has_value());
}

// The link: the promotion goes, its https address opens in a new tab the
// user sees, and the click is reported.
TEST_F(PromotionEndToEnd, FollowingTheLinkOpensItInABrowserTabAndReportsTheClick) {
    build();
    showWindow();
    container->shell().select(SidebarDestination::VPN);
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    ASSERT_TRUE(advanceUntilItComes([&] { return promotions().active().has_value(); }, 100ms, 100));
    auto* overlay = window->findChild<PromotionOverlayView*>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->linkButton(), nullptr);
    QTest::mouseClick(overlay->linkButton(), Qt::LeftButton);
    EXPECT_FALSE(promotions().active().has_value());
    EXPECT_EQ(container->shell().state().selection, SidebarDestination::Browser);
    const auto tab = container->browser().activeTab();
    ASSERT_TRUE(tab.has_value());
    EXPECT_EQ(tab->url, QUrl(QStringLiteral("https://www.qiv.example/invite")));
    pass(400ms, 100ms);
    runTask(container->services().graph->stack().telemetry().flush());
    int clicks = 0;
    for (const auto& event : backend->recordedEvents()) {
        if (event["type"] == "promotion_click" && event["props"]["promotion_id"] == "ad-popup-1") ++clicks;
    }
    EXPECT_EQ(clicks, 1);
}

// Any change of the audience takes the promotion down at once and puts the built-in shortcuts back.
TEST_F(PromotionEndToEnd, AnAudienceChangeDismissesThePromotionAndRestoresTheBuiltInShortcuts) {
    build();
    showWindow();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    ASSERT_TRUE(advanceUntilItComes([&] { return promotions().active().has_value(); }, 100ms, 100));
    BrowserSession& browser = container->browser();
    ASSERT_NE(browser.state().configuration.defaultShortcuts, BrowserConfiguration::builtInShortcuts());
    UserProfile banned = *container->session().profile();
    banned.status = UserProfile::Status::Banned;
    container->session().updateProfile(banned);
    EXPECT_FALSE(promotions().active().has_value());
    EXPECT_FALSE(container->shell().modalHost().isPresenting());
    EXPECT_EQ(browser.state().configuration.defaultShortcuts, BrowserConfiguration::builtInShortcuts());
    EXPECT_EQ(promotions().audience(clock.now()), std::nullopt);
}

// The server's list through the browser's own checks: ordered, http dropped, ten at most.
TEST_F(PromotionEndToEnd, ShortcutsFromTheBackendPassTheBrowsersChecks) {
    build();
    ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    std::vector<PromotionShortcut> records;
    for (int i = 12; i >= 1; --i) {
        records.push_back({"s" + std::to_string(i), "站点 " + std::to_string(i),
                           "https://site" + std::to_string(i) + ".example/", std::nullopt, i});
    }
    records.push_back({"h", "明文", "http://plain.example/", std::nullopt, 0});
    BrowserSession& browser = container->browser();
    browser.updateDefaultShortcuts(PromotionHooksAssembly::browserShortcuts(PromotionRules::browserShortcuts(records)));
    const auto& kept = browser.state().configuration.defaultShortcuts;
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front().title, "站点 1");
    EXPECT_EQ(kept.back().title, "站点 10");
    EXPECT_NE(kept, BrowserConfiguration::builtInShortcuts());
}

// The schedule alone, over the container's presentation and session, with
// services of the test's own and the manual clock.
struct PromotionScheduleEndToEnd : PromotionEndToEnd {
    PromotionList list;
    std::map<std::string, PromotionAsset> assets;
    int fetches = 0;
    std::vector<std::string> assetFetches;
    std::unique_ptr<PromotionSchedule> schedule;
    InMemoryKeyValueStore stamps;

    ~PromotionScheduleEndToEnd() override {
        schedule.reset();
        QCoreApplication::processEvents();
    }

    void signIn() {
        build();
        container->promotionSchedule().stop();
        showWindow();
        ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
        QCoreApplication::processEvents();
    }

    Promotion ad(const std::string& id, const std::string& placement, std::optional<std::string> trigger) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(0x3E, 0x8F, 0xFF));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        data.append(id.c_str());  // a digest of its own
        const Bytes bytes(data.begin(), data.end());
        PromotionAsset asset{Digest::sha256Hex(bytes), "image/png", std::int64_t(bytes.size()), 64, 64,
                             Base64::encode(bytes)};
        assets[asset.id] = asset;
        Promotion promotion;
        promotion.id = id;
        promotion.placement = placement;
        promotion.image = {asset.id, 64, 64};
        promotion.link = {"route", std::nullopt, "home"};
        promotion.frequency = {5, 0};
        promotion.trigger = std::move(trigger);
        return promotion;
    }

    void start(Date startupDeadline) {
        schedule = std::make_unique<PromotionSchedule>(PromotionSchedule::Collaborators{
            .presentation = promotions(),
            .settings = stamps,
            .clock = clock,
            .scheduleClock = clock,
            .sleeper = clock,
            .probes = probes,
            .cacheDirectory = folder.path() / "promotions",
            .startupDeadline = startupDeadline,
        });
        schedule->start({
            .promotions = [this]() -> QCoro::Task<PromotionList> {
                ++fetches;
                co_return list;
            },
            .promotionAsset = [this](std::string id) -> QCoro::Task<PromotionAsset> {
                assetFetches.push_back(id);
                const auto found = assets.find(id);
                if (found == assets.end()) throw DomainError::decoding();
                co_return found->second;
            },
            .promotionEvent = {},
        });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::optional<std::string> shownID() const {
        const auto& active = container->promotions().active();
        return active ? std::optional(active->ad.id) : std::nullopt;
    }
};

// One presentation at a time, seen after a second, ended by its deadline (a
// splash only), by the user or by a busy application.
TEST_F(PromotionScheduleEndToEnd, APresentationEndsForItsReasons) {
    signIn();
    std::vector<std::string> reported;
    const PromotionPresentation::Event event = [&](std::string id, std::string, bool clicked) -> QCoro::Task<void> {
        reported.push_back(id + (clicked ? ":click" : ":seen"));
        co_return;
    };
    std::optional<bool> seen;
    const auto present = [&](Promotion promotion) {
        seen.reset();
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::white);
        spawn([&, promotion, image]() -> QCoro::Task<void> {
            seen = co_await promotions().present(promotion, image, uid(), {uid()}, event);
        });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* name;
        const char* placement;
        std::function<void()> during;
        bool seen;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        // durationSec 0 gives 3 s; a splash ends at its deadline, seen once.
        {"a splash at its deadline", "splash", [&] { pass(3200ms, 100ms); }, true, {"a splash at its deadline:seen"}},
        // A pop-up outlives its deadline until it is closed.
        {"a pop-up closed after its deadline",
         "popup",
         [&] {
             pass(5s, 100ms);
             EXPECT_TRUE(promotions().active().has_value());
             promotions().dismiss();
             pass(200ms, 100ms);
         },
         true,
         {"a pop-up closed after its deadline:seen"}},
        {"closed within the first second",
         "popup",
         [&] {
             pass(600ms, 100ms);
             promotions().dismiss();
             pass(200ms, 100ms);
         },
         false,
         {}},
        {"the user starts typing",
         "popup",
         [&] {
             pass(400ms, 100ms);
             probes.typing = true;
             pass(200ms, 100ms);
             probes.typing = false;
         },
         false,
         {}},
    };
    for (const Case& c : cases) {
        reported.clear();
        Promotion promotion = ad(c.name, c.placement, std::nullopt);
        promotion.durationSec = 0;
        present(promotion);
        ASSERT_TRUE(promotions().active().has_value()) << c.name;
        // Only one at a time.
        std::optional<bool> second;
        spawn([&]() -> QCoro::Task<void> {
            second = co_await promotions().present(ad("other", "popup", std::nullopt), QImage(), uid(), {uid()}, {});
        });
        QCoreApplication::processEvents();
        EXPECT_EQ(second, false) << c.name;
        c.during();
        EXPECT_FALSE(promotions().active().has_value()) << c.name;
        EXPECT_EQ(seen, c.seen) << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
    }
}

// No pop-up comes up over the user's work: a modal layer of any feature, a
// window of ours above the main one, a field holding typed text not yet sent,
// or the last key or click less than a few seconds ago. Each case is undone
// and the quiet time passed before the next; the presentation comes up again.
TEST_F(PromotionScheduleEndToEnd, NoPopUpComesUpOverTheUsersWork) {
    signIn();
    SystemPromotionProbes desktop(clock);
    probes.desktop = &desktop;
    QWidget* page = window->findChild<ShellModalScope*>()->content();
    ASSERT_NE(page, nullptr);
    const auto quietly = [&] { pass(PromotionPresentation::quietAfterInput, 500ms); };
    quietly();
    ASSERT_TRUE(promotions().canPresent());

    const auto field = [&](QWidget* editor) {
        editor->setParent(page);
        editor->setGeometry(20, 120, 300, 40);
        editor->show();
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("123456"));
        return editor;
    };
    struct Case {
        const char* name;
        // Brings the case about; returns what undoes it.
        std::function<std::function<void()>()> begin;
        // Still busy once the quiet time has passed (the layer or text is still there).
        bool busyAfterQuiet;
        // A layer: once it goes, the quiet time counts from then.
        bool layer = false;
    };
    const auto layer = [&](QWidget* widget) -> std::function<void()> {
        widget->show();
        QCoreApplication::processEvents();
        return [widget] { delete widget; };
    };
    const Case cases[] = {
        {"an account sheet", [&] { return layer(new AccountModalContainer(420, true, {}, new QLabel(QStringLiteral("绑定邮箱")), page)); },
         true, true},
        {"a browser sheet",
         [&] { return layer(new BrowserModalContainer(420, {}, new QLabel(QStringLiteral("添加书签")), BrowserPalette::light(), page)); },
         true, true},
        {"a VPN modal card", [&] { return layer(new ModalContainer(420, {}, new QLabel(QStringLiteral("连接")), page)); }, true, true},
        {"a settings modal", [&] { return layer(new SettingsModal(420, {new QLabel(QStringLiteral("检查更新"))}, page)); }, true, true},
        {"a modal card of a window of its own",
         [&] { return layer(new AccountModalContainer(420, true, {}, new QLabel(QStringLiteral("删除账号")))); }, true, true},
        {"the login window",
         [&] {
             auto presenter = std::make_shared<LoginWindowPresenter>();
             presenter->show(new QLabel(QStringLiteral("登录")));
             QCoreApplication::processEvents();
             return std::function<void()>([presenter] { presenter->close(); });
         },
         true, true},
        {"a message box",
         [&] {
             QPointer<QWidget> box = MainWindowClosing::showCloseHintBox([] {}, window.get());
             QCoreApplication::processEvents();
             return std::function<void()>([box] { delete box.data(); });
         },
         true, true},
        {"a menu",
         [&] {
             auto* menu = new QMenu(page);
             menu->addAction(QStringLiteral("新标签页"));
             menu->popup(page->mapToGlobal(QPoint(40, 40)));
             QCoreApplication::processEvents();
             return std::function<void()>([menu] { delete menu; });
         },
         true, true},
        {"a field holding typed text",
         [&] {
             QWidget* editor = field(new QLineEdit);
             editor->clearFocus();  // typed text counts where the keyboard went since
             return std::function<void()>([editor] { delete editor; });
         },
         true},
        {"a text editor holding typed text",
         [&] {
             QWidget* editor = field(new QPlainTextEdit);
             return std::function<void()>([editor] { delete editor; });
         },
         true},
        {"a field whose text was sent with Enter",
         [&] {
             QWidget* editor = field(new QLineEdit);
             QTest::keyClick(editor, Qt::Key_Return);
             editor->clearFocus();
             return std::function<void()>([editor] { delete editor; });
         },
         false},
        {"a field the program filled after the user's text",
         [&] {
             auto* editor = static_cast<QLineEdit*>(field(new QLineEdit));
             editor->setText(QStringLiteral("https://www.qiv.example/"));
             editor->clearFocus();
             return std::function<void()>([editor] { delete editor; });
         },
         false},
        {"a click",
         [&] {
             QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(5, 5));
             return std::function<void()>([] {});
         },
         false},
        {"a key",
         [&] {
             QTest::keyClick(window.get(), Qt::Key_Shift);
             return std::function<void()>([] {});
         },
         false},
    };
    for (const Case& c : cases) {
        const std::function<void()> undo = c.begin();
        EXPECT_FALSE(promotions().canPresent()) << c.name;
        std::optional<bool> presented;
        spawn([&]() -> QCoro::Task<void> {
            presented = co_await promotions().present(ad("over-work", "popup", std::nullopt), QImage(), uid(), {uid()}, {});
        });
        QCoreApplication::processEvents();
        EXPECT_EQ(presented, false) << c.name;
        EXPECT_FALSE(promotions().active().has_value()) << c.name;
        // Just under the quiet time: still held back.
        pass(PromotionPresentation::quietAfterInput - 500ms, 500ms);
        EXPECT_FALSE(promotions().canPresent()) << c.name;
        pass(500ms, 500ms);
        EXPECT_EQ(promotions().canPresent(), !c.busyAfterQuiet) << c.name;
        undo();
        QCoreApplication::processEvents();
        // The user's next key is for what the layer uncovered: none comes up to take it.
        pass(PromotionPresentation::quietAfterInput - 500ms, 500ms);
        EXPECT_EQ(promotions().canPresent(), !c.layer) << c.name << ", just undone";
        pass(500ms, 500ms);
        EXPECT_TRUE(promotions().canPresent()) << c.name << ", undone";
    }
    probes.desktop = nullptr;
}

// A layer of a feature that comes up while a promotion is shown ends it at the next look.
TEST_F(PromotionScheduleEndToEnd, AModalLayerThatComesUpEndsAShownPromotion) {
    signIn();
    SystemPromotionProbes desktop(clock);
    probes.desktop = &desktop;
    pass(PromotionPresentation::quietAfterInput, 500ms);
    std::optional<bool> seen;
    spawn([&]() -> QCoro::Task<void> {
        seen = co_await promotions().present(ad("under-a-sheet", "popup", std::nullopt), QImage(), uid(), {uid()}, {});
    });
    QCoreApplication::processEvents();
    ASSERT_TRUE(promotions().active().has_value());
    // A key while it is shown does not end it: quiet counts only for coming up.
    QTest::keyClick(window.get(), Qt::Key_Shift);
    pass(400ms, 100ms);
    ASSERT_TRUE(promotions().active().has_value());
    auto* sheet = new AccountModalContainer(420, true, {}, new QLabel(QStringLiteral("绑定邮箱")),
                                            window->findChild<ShellModalScope*>()->content());
    sheet->show();
    pass(200ms, 100ms);
    EXPECT_FALSE(promotions().active().has_value());
    EXPECT_EQ(seen, false);
    delete sheet;
    probes.desktop = nullptr;
}

TEST_F(PromotionScheduleEndToEnd, TheForegroundTriggerNeedsThirtySecondsAway) {
    signIn();
    const struct {
        std::chrono::milliseconds away;
        const char* shown;
    } cases[] = {{29'000ms, "launch-ad"}, {30'000ms, "foreground-ad"}};
    for (const auto& c : cases) {
        list.ads = {ad("foreground-ad", "popup", "foreground"), ad("launch-ad", "popup", "launch")};
        probes.active = false;
        start(clock.now() + 1h);  // 0.1 s between cycles
        // The first cycle finds the application away; the one at `away` finds it back.
        pass(c.away - 100ms, 100ms);
        EXPECT_EQ(fetches, 0);
        probes.active = true;
        ASSERT_TRUE(advanceUntilItComes([&] { return shownID().has_value(); }, 100ms, 1)) << c.shown;
        EXPECT_EQ(shownID(), c.shown);
        promotions().dismiss();
        schedule.reset();
        QCoreApplication::processEvents();
        fetches = 0;
    }
}

TEST_F(PromotionScheduleEndToEnd, TheCachedSplashShowsOnlyInTheStartUpWindow) {
    signIn();
    for (const bool inside : {true, false}) {
        const Promotion splash = ad("cached-splash", "splash", std::nullopt);
        const PromotionAsset& asset = assets.at(splash.image.asset);
        PromotionCache{folder.path() / "promotions"}.save(
            CachedPromotion{splash, *Base64::decode(asset.data), clock.now(), {uid()}}, uid());
        list = {};
        start(inside ? clock.now() + 2s : clock.now());
        advanceUntil([&] { return shownID().has_value() || fetches > 0; }, 100ms, 3);
        if (inside) {
            ASSERT_EQ(shownID(), "cached-splash");
            EXPECT_EQ(fetches, 0);  // the splash comes first, from disk
            EXPECT_TRUE(promotions().active()->deadline > clock.now());
            promotions().dismiss();
            advanceUntil([&] { return fetches > 0; }, 100ms, 5);
        } else {
            EXPECT_EQ(shownID(), std::nullopt);
        }
        EXPECT_EQ(fetches, 1);
        // A list without a splash removes the cached one.
        const auto file = PromotionCache{folder.path() / "promotions"}.location(uid());
        EXPECT_TRUE(spinUntil([&] { return !std::filesystem::exists(file); }, 5s));
        schedule.reset();
        QCoreApplication::processEvents();
        fetches = 0;
    }
}

TEST_F(PromotionScheduleEndToEnd, PopUpsShareTheirPlacementsDailyCap) {
    signIn();
    for (const std::int64_t shownToday : {3, 2}) {
        stamps.remove(PromotionStamps::storageKey(uid()));
        PromotionStamps earlier;
        const std::string today = PromotionRules::dayKey(clock.now());
        for (std::int64_t i = 0; i < shownToday; ++i) {
            earlier.record("other-" + std::to_string(i), today, clock.now() - 2h);
            earlier.record("placement:popup", today, clock.now() - 2h);
        }
        ASSERT_TRUE(earlier.store(stamps, uid()));
        list.ads = {ad("new-popup", "popup", "launch")};
        assetFetches.clear();
        start(clock.now() + 1h);
        advanceUntil([&] { return shownID().has_value(); }, 100ms, 5);
        if (shownToday == 3) {
            EXPECT_EQ(shownID(), std::nullopt);
            EXPECT_GE(fetches, 1);
            EXPECT_TRUE(assetFetches.empty());  // the caps come before the picture
        } else {
            EXPECT_EQ(shownID(), "new-popup");
            promotions().dismiss();
        }
        schedule.reset();
        QCoreApplication::processEvents();
        fetches = 0;
    }
}

}  // namespace
}  // namespace qiv::test
