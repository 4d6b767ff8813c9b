// The browser when its web engine could not be loaded: behind the deferred
// engine, as the program gives it, every page of either scope fails with the
// reason, which the tab shows in its error page in a real window; retrying
// fails the same way, and the engine's other pieces answer without an engine.

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"
#include "BrowserFeature/Views/Window/BrowserContentArea.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"
#include "QivBrowser/App/Composition/BrowserLifecycle.h"
#include "QivBrowser/App/EngineSeam/DeferredBrowserEngine.h"
#include "QivBrowser/App/EngineSeam/UnavailableBrowserEngine.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Eventually.h"

#include <QtDBus/QDBusConnection>
#include <QtTest/QTest>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace qiv::test {
namespace {

const QString unavailableReason = QStringLiteral(
    "网页引擎未能载入，浏览器暂时无法显示网页。网页引擎模块（/opt/qiv/lib/qiv-browser/"
    "libqiv-web-engine.so）已损坏或不完整。"
    "请重新安装Qiv浏览器。");

class UnavailableBrowserEngineTest : public BrowserWindowFixture {
protected:
    void SetUp() override {
        engine_ = DeferredBrowserEngine::maker([] { return UnavailableBrowserEngine::maker(unavailableReason); })(
            downloads_, files_);
        engine_.start();
    }

    // A visible session over `pages` holding `tabs`.
    std::unique_ptr<BrowserSession> sessionOver(BrowserWebPageFactory& pages, std::vector<BrowserTab> tabs,
                                                const std::string& active, BrowserScope scope = BrowserScope::Normal) {
        BrowserConfiguration configuration(AppConfig::defaults(), 30, 4);
        auto session = std::make_unique<BrowserSession>(
            configuration, library, scope == BrowserScope::Normal ? &repository : nullptr, pages, clock, clock,
            [this] { return "ID" + std::to_string(++nextID); }, [](const QUrl&) { return true; },
            [](const QUrl&) { return std::optional<QString>(); }, BrowserSession::defaultSaveDelay, scope, nullptr,
            &preferences, nullptr);
        if (!tabs.empty()) seed(*session, std::move(tabs), active);
        session->setVisible(true);
        return session;
    }

    // The session's content area alone in `window`, shown, with the active tab's page made.
    BrowserContentArea* showContent(BrowserSession& session, QWidget& window) {
        window.resize(900, 600);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        const BrowserPalette& palette = BrowserPalette::light();
        auto* area =
            new BrowserContentArea(session, BrowserContentArea::Pages::standard(session, palette), palette, &window);
        column->addWidget(area, 1);
        showActive(window);
        session.ensureActivePage();
        return area;
    }

    static QString shownReason(const BrowserSession& session) {
        const auto& error = session.activeRuntime().error;
        if (!error || error->kind() != BrowserPageError::Kind::LoadFailed) return {};
        return QString::fromStdString(error->reason());
    }

    ManualClock downloadClock_;
    SystemDownloadFileSystem files_{QDBusConnection(QStringLiteral("qiv-unavailable-engine-no-bus"))};
    BrowserDownloadCenter downloads_{nullptr, files_, downloadClock_};
    BrowserLifecycle::Engine engine_;
};

TEST_F(UnavailableBrowserEngineTest, ARestoredTabShowsWhyInItsErrorPageAndARetryFailsTheSameWay) {
    auto session = sessionOver(*engine_.pages, {web("T1", "https://a.test/page", "首页")}, "T1");
    QWidget window;
    auto* area = showContent(*session, window);

    // The failure comes as an engine's would, after the load was asked for.
    QIV_ASSERT_EVENTUALLY_EQ(shownReason(*session), unavailableReason, qiv::test::patienceMs);
    EXPECT_FALSE(session->activeRuntime().isLoading);
    QIV_ASSERT_EVENTUALLY(area->findChild<BrowserErrorPage*>() != nullptr, qiv::test::patienceMs);
    auto* page = area->findChild<BrowserErrorPage*>();
    EXPECT_TRUE(showsText(*page, QStringLiteral("无法打开此网页")));
    EXPECT_TRUE(showsText(*page, unavailableReason));
    EXPECT_EQ(page->geometry(), area->rect()) << "the error page fills the page area";
    ASSERT_TRUE(session->activeTab());
    EXPECT_EQ(session->activeTab()->url, url("https://a.test/page")) << "the tab keeps its address";
    const QImage shot = window.grab().toImage();
    shot.save(screenshotFolder() + QStringLiteral("/unavailable-engine-error-page.png"));

    // 重试 asks the page again, which fails again: the error page stays.
    auto* retry = button(*page, QStringLiteral("重试"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    QIV_ASSERT_EVENTUALLY(area->findChild<BrowserErrorPage*>() && shownReason(*session) == unavailableReason,
                          qiv::test::patienceMs);

    // Another address in the same tab fails the same way.
    session->open(url("https://b.test/"), std::nullopt, BrowserOpenDisposition::CurrentTab);
    QIV_ASSERT_EVENTUALLY_EQ(shownReason(*session), unavailableReason, qiv::test::patienceMs);
    EXPECT_EQ(session->activeTab()->url, url("https://b.test/"));
}

// A folder others may write: only changing its mode helps, which the reason
// says; the error page offers no retry.
TEST_F(UnavailableBrowserEngineTest, AReasonThatARetryCannotHelpShowsNoRetry) {
    const QString reason = QStringLiteral(
        "网页引擎未能载入，浏览器暂时无法显示网页。“/home/a/"
        "qiv”可被其他用户改写，为安全起见，没有载入其中的网页引擎模块。"
        "请去掉它的组和其他用户的写权限（chmod go-w '/home/a/qiv'），再重新打开Qiv浏览器。");
    BrowserLifecycle::Engine engine = DeferredBrowserEngine::maker(
        [&] { return UnavailableBrowserEngine::maker(reason, false); })(downloads_, files_);
    engine.start();
    auto session = sessionOver(*engine.pages, {web("T1", "https://a.test/page", "首页")}, "T1");
    QWidget window;
    auto* area = showContent(*session, window);

    QTRY_VERIFY_WITH_TIMEOUT(area->findChild<BrowserErrorPage*>() != nullptr, qiv::test::patienceMs);
    auto* page = area->findChild<BrowserErrorPage*>();
    EXPECT_TRUE(showsText(*page, reason));
    EXPECT_EQ(button(*page, QStringLiteral("重试")), nullptr);
    EXPECT_TRUE(page->buttonWidgets().empty());
    window.grab().toImage().save(screenshotFolder() + QStringLiteral("/unavailable-engine-writable-folder.png"));
}

TEST_F(UnavailableBrowserEngineTest, IncognitoPagesFailAlikeAndTheOtherPiecesAnswerWithoutAnEngine) {
    const BrowserLifecycle::IncognitoPages incognito = engine_.incognitoPages();
    ASSERT_TRUE(incognito.pages);
    auto session = sessionOver(*incognito.pages, {}, "", BrowserScope::Incognito);
    session->open(url("https://c.test/"), std::nullopt, BrowserOpenDisposition::CurrentTab);
    session->ensureActivePage();
    QIV_ASSERT_EVENTUALLY_EQ(shownReason(*session), unavailableReason, qiv::test::patienceMs);
    ASSERT_NE(session->activePage(), nullptr);
    auto* view = qobject_cast<QLabel*>(session->activePage()->view());
    ASSERT_NE(view, nullptr) << "the page's own view says why too";
    EXPECT_EQ(view->text(), unavailableReason);

    // Download commands reach no engine; nothing is cleared.
    engine_.driver->pause("D1");
    EXPECT_FALSE(engine_.driver->resume("D1"));
    EXPECT_FALSE(runTask(engine_.websiteData->clearWebsiteData(true, true, std::nullopt)));
    if (engine_.releaseIncognitoHelpers) engine_.releaseIncognitoHelpers();
}

}  // namespace
}  // namespace qiv::test
