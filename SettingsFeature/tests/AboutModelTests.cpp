#include "DomainKit/tests/OperationsFakes.h"

#include "DomainKit/DomainError.h"
#include "SettingsFeature/About/AboutModel.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <variant>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using AboutTestStatus = AboutModel::UpdateStatus;
using AboutTestPrompt = AboutModel::Prompt;
using AboutTestRoute = AboutModel::LicensesRoute;

AppConfig aboutModelTestConfig(std::map<std::string, ConfigValue> items) {
    return AppConfig::resolved(items, std::nullopt, 300);
}

ConfigValue aboutModelTestText(std::string text) { return ConfigValue::fromString(std::move(text)); }

// The configuration repository on a script: each refresh takes the next
// reply (a configuration or a failure; the held one when none is left),
// after `delay` on the manual clock.
class AboutModelTestConfigRepository final : public ConfigRepository {
public:
    explicit AboutModelTestConfigRepository(test::ManualClock& clock) : clock_(clock) {}

    AppConfig held = AppConfig::defaults();
    std::deque<std::variant<AppConfig, std::exception_ptr>> replies;
    std::chrono::seconds delay{0};
    int refreshes = 0;

    QCoro::Task<AppConfig> current() override { co_return held; }
    QCoro::Task<AppConfig> refresh(CancelToken) override {
        ++refreshes;
        std::variant<AppConfig, std::exception_ptr> reply = held;
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        if (delay > 0s) co_await clock_.sleep(delay);
        if (const auto* failure = std::get_if<std::exception_ptr>(&reply)) std::rethrow_exception(*failure);
        held = std::get<AppConfig>(reply);
        co_return held;
    }

private:
    test::ManualClock& clock_;
};

struct AboutModelTest : ::testing::Test {
    test::ManualClock clock;
    AboutModelTestConfigRepository config{clock};
    test::ScriptedOperationsRepository operations;
    std::vector<QUrl> opened;
    bool opens = true;
    int ticketsShown = 0;

    SettingsServices services() {
        SettingsServices services;
        services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
        services.tickets = std::make_shared<const SupportTicketUseCase>(operations);
        services.clock = &clock;
        return services;
    }

    std::unique_ptr<AboutModel> makeModel(QString build = QStringLiteral("100")) {
        auto model = std::make_unique<AboutModel>(services(), QStringLiteral("1.4.0"), std::move(build),
                                                  QStringLiteral("Debian 12"));
        model->setOpenURL([this](const QUrl& url) {
            opened.push_back(url);
            return opens;
        });
        model->setShowTickets([this] { ++ticketsShown; });
        return model;
    }

    void reply(AppConfig next) { config.replies.emplace_back(std::move(next)); }
    void fail() { config.replies.emplace_back(std::make_exception_ptr(DomainError::network())); }
};

TEST_F(AboutModelTest, StatusAnnouncementAndNoticeByBuildAndConfiguration) {
    const auto notice = [](const char* title, std::optional<QString> message, bool offers) {
        return AboutModel::UpdateNotice(QString::fromUtf8(title), std::move(message), offers);
    };
    const QString uncomparable = QStringLiteral("当前构建号无法与最新版本比较，请在官网下载页查看最新版本");
    const struct {
        const char* what;
        QString build;
        std::optional<std::map<std::string, ConfigValue>> items;  // none: the refresh fails
        AboutTestStatus status;
        QString statusText;
        std::optional<QString> toast;
        std::optional<AboutTestPrompt> prompt;
        AboutModel::UpdateNotice notice;
    } cases[] = {
        {"equal build", "100", std::map<std::string, ConfigValue>{{"app.latest_build", ConfigValue::fromInt(100)}},
         AboutTestStatus::latest(), "已是最新版本", "当前已是最新版本", std::nullopt, notice("当前已是最新版本", std::nullopt, false)},
        {"newer build", "100",
         std::map<std::string, ConfigValue>{{"app.latest_build", ConfigValue::fromInt(101)},
                                            {"app.latest_version_name", aboutModelTestText("2.0")}},
         AboutTestStatus::available("2.0"), "发现新版本 v2.0", std::nullopt, AboutTestPrompt::optionalUpdate("2.0"),
         notice("发现新版本 v2.0", QStringLiteral("建议更新到最新版本以获得更好的体验。"), true)},
        {"no version name", "100", std::map<std::string, ConfigValue>{{"app.latest_build", ConfigValue::fromInt(101)}},
         AboutTestStatus::available(""), "发现新版本", std::nullopt, AboutTestPrompt::optionalUpdate(""),
         notice("发现新版本", QStringLiteral("建议更新到最新版本以获得更好的体验。"), true)},
        {"negative latest", "100", std::map<std::string, ConfigValue>{{"app.latest_build", ConfigValue::fromInt(-5)}},
         AboutTestStatus::latest(), "已是最新版本", "当前已是最新版本", std::nullopt, notice("当前已是最新版本", std::nullopt, false)},
        {"no latest build", "100", std::map<std::string, ConfigValue>{}, AboutTestStatus::latest(), "已是最新版本",
         "当前已是最新版本", std::nullopt, notice("当前已是最新版本", std::nullopt, false)},
        {"leading zero", "0100", std::map<std::string, ConfigValue>{{"app.latest_build", ConfigValue::fromInt(101)}},
         AboutTestStatus::uncomparable(), "构建号无法比较", uncomparable, std::nullopt,
         notice("构建号无法比较", uncomparable, false)},
        {"empty build", "", std::map<std::string, ConfigValue>{}, AboutTestStatus::uncomparable(), "构建号无法比较",
         uncomparable, std::nullopt, notice("构建号无法比较", uncomparable, false)},
        {"ten digits", "1234567890", std::map<std::string, ConfigValue>{}, AboutTestStatus::uncomparable(), "构建号无法比较",
         uncomparable, std::nullopt, notice("构建号无法比较", uncomparable, false)},
        {"refresh fails", "100", std::nullopt, AboutTestStatus::failed(), "检查失败，点击重试", std::nullopt, std::nullopt,
         notice("检查更新失败", QStringLiteral("请检查网络后重试"), false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = makeModel(c.build);
        EXPECT_EQ(model->status(), AboutTestStatus::checking());
        const auto queue = [&] { c.items ? reply(aboutModelTestConfig(*c.items)) : fail(); };
        queue();
        test::runTask(model->checkUpdate());
        EXPECT_EQ(model->status(), c.status);
        EXPECT_EQ(model->status().text(), c.statusText);
        EXPECT_EQ(model->toast(), c.toast);
        EXPECT_EQ(model->prompt(), c.prompt);

        queue();
        EXPECT_EQ(test::runTask(model->checkUpdateNow()), c.notice);
    }
}

TEST_F(AboutModelTest, ACheckPressedDuringAppearIsAnnouncedOnceWhenThatRefreshEnds) {
    auto model = makeModel();
    config.delay = 5s;
    reply(aboutModelTestConfig({{"app.latest_build", ConfigValue::fromInt(100)}}));

    auto appearing = model->appear();
    EXPECT_EQ(model->status(), AboutTestStatus::latest()) << "the held configuration first";
    test::runTask(model->checkUpdate());
    EXPECT_EQ(model->toast(), std::nullopt) << "not before the refresh ends";
    EXPECT_EQ(config.refreshes, 1) << "no second refresh";

    clock.advance(5s);
    test::runTask(std::move(appearing));
    EXPECT_EQ(model->toast(), QStringLiteral("当前已是最新版本"));
    model->consumeToast();

    // The next appearance has nothing pending to announce.
    auto again = model->appear();
    clock.advance(5s);
    test::runTask(std::move(again));
    EXPECT_EQ(model->toast(), std::nullopt);
    EXPECT_EQ(config.refreshes, 2);

    // Pressed during a refresh that fails: nothing is announced, then or later.
    fail();
    auto failing = model->appear();
    test::runTask(model->checkUpdate());
    clock.advance(5s);
    test::runTask(std::move(failing));
    EXPECT_EQ(model->status(), AboutTestStatus::failed());
    EXPECT_EQ(model->toast(), std::nullopt);
    EXPECT_EQ(model->prompt(), std::nullopt);
    auto later = model->appear();
    clock.advance(5s);
    test::runTask(std::move(later));
    EXPECT_EQ(model->toast(), std::nullopt);
}

TEST_F(AboutModelTest, ReleaseNotesAndTheirSummary) {
    const struct {
        std::string notes;
        std::optional<QString> summary;
        std::optional<QString> prompt;
    } cases[] = {
        {"\n  \nFixes\nMore", "Fixes", "Fixes\nMore"},
        {"一二三四五六七八九十一二三四五六七八九", "一二三四五六七八九十一二三四五六七…",
         "一二三四五六七八九十一二三四五六七八九"},
        {"一二三四五六七八九十一二三四五六七八\r\n第二行", "一二三四五六七八九十一二三四五六七八",
         "一二三四五六七八九十一二三四五六七八\r\n第二行"},
        {"👨‍👩‍👧修复连接问题", "👨‍👩‍👧修复连接问题", "👨‍👩‍👧修复连接问题"},
        {" \n\t\u3000 ", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        auto model = makeModel();
        EXPECT_EQ(model->releaseNotesSummary(), std::nullopt) << "no configuration, no notes";
        reply(aboutModelTestConfig({{"app.release_notes", aboutModelTestText(c.notes)}}));
        test::runTask(model->checkUpdate());
        EXPECT_EQ(model->releaseNotesSummary(), c.summary);
        model->consumeToast();
        model->openReleaseNotes();
        EXPECT_EQ(model->prompt(), c.prompt ? std::optional<AboutTestPrompt>(AboutTestPrompt::releaseNotes(*c.prompt)) : std::nullopt);
    }
}

TEST_F(AboutModelTest, ConfirmingAnUpdateFallsBackFromUpdaterToUpdatePageToDownloadPage) {
    const QUrl updatePage(QStringLiteral("https://qiv.example/update"));
    const QUrl downloadPage(QStringLiteral("https://qiv.example/download"));
    const QUrl feed(QStringLiteral("https://updates.qiv.example/appcast.xml"));
    const struct {
        const char* what;
        std::map<std::string, ConfigValue> items;
        std::optional<bool> updaterTakes;  // none: no updater
        bool opens;
        std::vector<QUrl> opened;
        std::optional<QString> toast;
    } cases[] = {
        {"updater takes it",
         {{"app.update_feed_url", aboutModelTestText(feed.toString().toStdString())},
          {"app.update_url", aboutModelTestText("https://qiv.example/update")}},
         true, true, {}, std::nullopt},
        {"updater refuses, update page",
         {{"app.update_url", aboutModelTestText("https://qiv.example/update")}},
         false, true, {updatePage}, std::nullopt},
        {"no updater, rejected update page, download page",
         {{"app.update_url", aboutModelTestText("ftp://qiv.example/update")},
          {"link.download_page_url", aboutModelTestText("https://qiv.example/download")}},
         std::nullopt, true, {downloadPage}, std::nullopt},
        {"nothing to open", {}, std::nullopt, true, {}, QStringLiteral("暂时无法打开官网下载页，请稍后重试")},
        {"the opener fails",
         {{"link.download_page_url", aboutModelTestText("https://qiv.example/download")}},
         std::nullopt, false, {downloadPage}, QStringLiteral("暂时无法打开官网下载页，请稍后重试")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        opens = c.opens;
        auto model = makeModel();
        std::vector<std::optional<QUrl>> handed;
        if (c.updaterTakes) {
            model->setInstallUpdate([&handed, takes = *c.updaterTakes](const std::optional<QUrl>& url) {
                handed.push_back(url);
                return takes;
            });
        }
        auto items = c.items;
        items["app.latest_build"] = ConfigValue::fromInt(200);
        reply(aboutModelTestConfig(items));
        test::runTask(model->checkUpdate());
        ASSERT_EQ(model->prompt(), AboutTestPrompt::optionalUpdate(""));
        model->confirmUpdate();
        EXPECT_EQ(model->prompt(), std::nullopt);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(model->toast(), c.toast);
        if (c.updaterTakes) {
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0], model->config()->updateFeedURL());
        }
    }
}

// Without a browser of the desktop's, the download page opens in a tab of the
// application's own browser instead of a toast that a retry cannot help.
TEST_F(AboutModelTest, AnUpdatePageTheDesktopCannotOpenOpensInAnOwnTab) {
    const QUrl downloadPage(QStringLiteral("https://qiv.example/download"));
    opens = false;
    auto model = makeModel();
    std::vector<QUrl> tabs;
    bool tabOpens = true;
    model->setOpenInOwnTab([&](const QUrl& url) {
        tabs.push_back(url);
        return tabOpens;
    });
    reply(aboutModelTestConfig({{"link.download_page_url", aboutModelTestText("https://qiv.example/download")},
                                {"app.latest_build", ConfigValue::fromInt(200)}}));
    test::runTask(model->checkUpdate());
    model->confirmUpdate();
    EXPECT_EQ(opened, std::vector<QUrl>{downloadPage}) << "the desktop's browser first";
    EXPECT_EQ(tabs, std::vector<QUrl>{downloadPage});
    EXPECT_EQ(model->toast(), std::nullopt);
    opens = true;
    model->confirmUpdate();
    EXPECT_EQ(tabs.size(), 1u) << "no tab when the desktop opened it";
    opens = false;
    tabOpens = false;
    model->confirmUpdate();
    EXPECT_EQ(model->toast(), QStringLiteral("暂时无法打开官网下载页，请稍后重试"));
}

TEST_F(AboutModelTest, LegalAndWebsiteLinks) {
    auto model = makeModel();
    // Without any configuration applied, the legal commands use the held one and fetch nothing.
    config.held = aboutModelTestConfig({{"legal.terms_url", aboutModelTestText("https://qiv.example/terms")},
                                        {"link.domain", aboutModelTestText("qiv.example")}});
    EXPECT_TRUE(test::runTask(model->openLegal(true)));
    EXPECT_EQ(config.refreshes, 0);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://qiv.example/terms"))});
    EXPECT_FALSE(test::runTask(model->openLegal(false)));
    EXPECT_EQ(model->toast(), QStringLiteral("暂时无法打开《隐私政策》，请稍后重试"));

    EXPECT_EQ(model->websiteHost(), QStringLiteral("qiv.example"));
    model->openWebsite();
    EXPECT_EQ(opened.back(), QUrl(QStringLiteral("https://qiv.example")));
    opens = false;
    model->openTerms();
    EXPECT_EQ(model->toast(), QStringLiteral("暂时无法打开《用户服务协议》，请稍后重试"));
    model->openWebsite();
    EXPECT_EQ(model->toast(), QStringLiteral("暂时无法打开《官方网站》，请稍后重试"));

    EXPECT_EQ(model->versionLine(), QStringLiteral("Linux 版 v1.4.0（Build 100）"));
    EXPECT_EQ(model->copyright(), QStringLiteral("© 2024 Qiv 浏览器"));
}

TEST_F(AboutModelTest, LicencesLoadOnceRetryAfterAFailureAndWalkBack) {
    auto model = makeModel();
    int loads = 0;
    bool loadFails = true;
    OpenSourceCatalog catalog;
    catalog.components.push_back({"qcoro", "QCoro", "0.8.0", {"MIT"}, {{"MIT", "text"}}, {}, std::nullopt});
    model->setLoadCatalog([&] {
        ++loads;
        if (loadFails) throw OpenSourceCatalog::LoadError::missingResource();
        return catalog;
    });

    model->openLicenses();
    EXPECT_TRUE(model->catalogFailed());
    EXPECT_EQ(model->licenses(), AboutTestRoute::list());
    EXPECT_EQ(model->catalog(), std::nullopt);
    model->openLicense("qcoro");
    EXPECT_EQ(model->licenses(), AboutTestRoute::list()) << "nothing to open without a catalogue";

    loadFails = false;
    model->openLicenses();
    EXPECT_FALSE(model->catalogFailed());
    EXPECT_EQ(model->catalog(), catalog);
    model->openLicense("none");
    EXPECT_EQ(model->licenses(), AboutTestRoute::list());
    model->openLicense("qcoro");
    EXPECT_EQ(model->licenses(), AboutTestRoute::detail("qcoro"));
    model->licensesBack();
    EXPECT_EQ(model->licenses(), AboutTestRoute::list());
    model->licensesBack();
    EXPECT_EQ(model->licenses(), std::nullopt);
    model->licensesBack();
    EXPECT_EQ(model->licenses(), std::nullopt);
    model->openLicenses();
    EXPECT_EQ(loads, 2) << "a loaded catalogue is kept";
}

TEST_F(AboutModelTest, DiagnosticsReportCarriesOnlyItsMembers) {
    auto model = makeModel(QStringLiteral("120"));
    model->setDiagnosticsSnapshot([] {
        return DiagnosticsSnapshot::make("connected", true, "VPN 启动失败：token=abc user@example.com");
    });
    model->requestDiagnostics();
    ASSERT_TRUE(model->prompt());
    ASSERT_EQ(model->prompt()->kind, AboutTestPrompt::Kind::Diagnostics);
    const std::string report = model->prompt()->text.toStdString();
    EXPECT_EQ(nlohmann::json::parse(report),
              (nlohmann::json{{"build", "120"},
                              {"last_error_code", "vpn_configuration_failed"},
                              {"os_version", "Debian 12"},
                              {"platform", "macos"},
                              {"version", "1.4.0"},
                              {"vpn_authorized", true},
                              {"vpn_state", "connected"}}));
    EXPECT_EQ(report.find("token"), std::string::npos);
    EXPECT_EQ(report.find("example.com"), std::string::npos);

    test::runTask(model->submitDiagnostics());
    ASSERT_EQ(operations.writes.size(), 1u);
    EXPECT_EQ(operations.writes[0].title, "应用诊断报告");
    EXPECT_EQ(operations.writes[0].text, report);
    EXPECT_EQ(model->prompt(), std::nullopt);
    EXPECT_EQ(model->toast(), QStringLiteral("诊断已提交，可在「我的工单」查看处理进度"));
    EXPECT_EQ(ticketsShown, 1);
}

TEST_F(AboutModelTest, DiagnosticsOneTicketPerPromptRetriesShareTheKey) {
    auto model = makeModel();
    model->requestDiagnostics();
    // Held in flight until the clock moves.
    operations.beforeTicketAnswer = [this]() -> QCoro::Task<void> { co_await clock.sleep(1s); };
    operations.ticketFailures = {std::make_exception_ptr(DomainError::network()),
                                 std::make_exception_ptr(std::runtime_error("socket"))};

    auto first = model->submitDiagnostics();
    EXPECT_TRUE(model->submitting());
    test::runTask(model->submitDiagnostics());  // a second press while the first is out
    model->dismissPrompt();
    EXPECT_TRUE(model->prompt()) << "not dismissed while submitting";
    clock.advance(1s);
    test::runTask(std::move(first));
    ASSERT_EQ(operations.writes.size(), 1u);
    EXPECT_FALSE(model->submitting());
    EXPECT_EQ(model->toast(), QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_TRUE(model->prompt()) << "kept for a retry";

    auto second = model->submitDiagnostics();
    clock.advance(1s);
    test::runTask(std::move(second));
    EXPECT_EQ(model->toast(), QStringLiteral("提交失败，请稍后重试"));
    auto third = model->submitDiagnostics();
    clock.advance(1s);
    test::runTask(std::move(third));
    ASSERT_EQ(operations.writes.size(), 3u);
    EXPECT_EQ(operations.writes[1].key, operations.writes[0].key);
    EXPECT_EQ(operations.writes[2].key, operations.writes[0].key);
    EXPECT_EQ(ticketsShown, 1);

    // A new prompt is a new ticket.
    model->requestDiagnostics();
    auto fourth = model->submitDiagnostics();
    clock.advance(1s);
    test::runTask(std::move(fourth));
    ASSERT_EQ(operations.writes.size(), 4u);
    EXPECT_NE(operations.writes[3].key, operations.writes[0].key);

    // Reopened and dismissed: the next prompt has a key of its own too.
    model->requestDiagnostics();
    model->dismissPrompt();
    EXPECT_EQ(model->prompt(), std::nullopt);
}

TEST_F(AboutModelTest, AnAccountChangeDuringSubmissionDropsTheOutcomeSilently) {
    auto model = makeModel();
    operations.beforeTicketAnswer = [this]() -> QCoro::Task<void> { co_await clock.sleep(1s); };
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        if (!succeeds) operations.ticketFailures.push_back(std::make_exception_ptr(DomainError::network()));
        model->requestDiagnostics();
        auto submitting = model->submitDiagnostics();
        model->resetForAccountChange();
        EXPECT_EQ(model->prompt(), std::nullopt);
        clock.advance(1s);
        test::runTask(std::move(submitting));
        EXPECT_FALSE(model->submitting());
        EXPECT_EQ(model->toast(), std::nullopt);
        EXPECT_EQ(model->prompt(), std::nullopt);
        EXPECT_EQ(ticketsShown, 0);
        // Nothing is left to submit.
        test::runTask(model->submitDiagnostics());
    }
    EXPECT_EQ(operations.writes.size(), 2u);
}

}  // namespace
}  // namespace qiv
