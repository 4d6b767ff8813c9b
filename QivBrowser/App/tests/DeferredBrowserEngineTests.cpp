#include "QivBrowser/App/EngineSeam/DeferredBrowserEngine.h"

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/tests/ScriptedBrowserWebPage.h"
#include "QivBrowser/App/Composition/BrowserLifecycle.h"
#include "TestSupport/ManualClock.h"

#include <QCoro/QCoroTask>
#include <QtDBus/QDBusConnection>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qiv {
namespace {

// What the real pieces saw, in order.
struct EngineLog {
    int loads = 0;
    int makes = 0;
    std::vector<std::string> calls;
};

class RecordingDriver final : public BrowserDownloadDriving {
public:
    explicit RecordingDriver(std::shared_ptr<EngineLog> log) : log_(std::move(log)) {}
    ~RecordingDriver() override { log_->calls.push_back("driver gone"); }

    void preparePublicResource(const std::string& id, const std::optional<std::string>&) override {
        log_->calls.push_back("prepare " + id);
    }
    void pause(const std::string& id) override { log_->calls.push_back("pause " + id); }
    bool resume(const std::string& id) override {
        log_->calls.push_back("resume " + id);
        return id == "resumable";
    }
    void cancel(const std::string& id) override { log_->calls.push_back("cancel " + id); }
    void discardResumeData(const std::string& id) override { log_->calls.push_back("discard " + id); }
    void restart(const std::string& id, const QUrl&, const QUrl&, BrowserScope) override {
        log_->calls.push_back("restart " + id);
    }

private:
    std::shared_ptr<EngineLog> log_;
};

class RecordingCleaner final : public BrowserWebsiteDataClearing {
public:
    explicit RecordingCleaner(std::shared_ptr<EngineLog> log) : log_(std::move(log)) {}

    QCoro::Task<bool> clearWebsiteData(bool, bool, std::optional<Date>) override {
        log_->calls.push_back("clear");
        co_return true;
    }

private:
    std::shared_ptr<EngineLog> log_;
};

class LoggedPageFactory final : public BrowserWebPageFactory {
public:
    explicit LoggedPageFactory(std::shared_ptr<EngineLog> log) : log_(std::move(log)) {}
    ~LoggedPageFactory() override { log_->calls.push_back("pages gone"); }

    std::unique_ptr<BrowserWebPage> makePage(const std::string& tabID, BrowserWebPageEventsLink events) override {
        log_->calls.push_back("page " + tabID);
        return scripted_.makePage(tabID, std::move(events));
    }
    void prepare() override { log_->calls.push_back("prepare pages"); }
    void renewStorage() { announceStorageRenewed(); }

private:
    std::shared_ptr<EngineLog> log_;
    test::ScriptedBrowserWebPageFactory scripted_;
};

class DeferredBrowserEngineTest : public ::testing::Test {
protected:
    // The real maker as a module would give it: counts its loads, logs what its pieces are asked.
    BrowserLifecycle::EngineMaker deferred(bool withCleaner = true, DeferredBrowserEngine::WarmUp warmUp = {},
                                           std::function<void()> codeLoaded = {}) {
        return DeferredBrowserEngine::maker(
            [log = log_, withCleaner, this] {
                ++log->loads;
                return [log, withCleaner, this](BrowserDownloadCenter&, SystemDownloadFileSystem&) {
                    ++log->makes;
                    BrowserLifecycle::Engine engine;
                    engine.driver = std::make_shared<RecordingDriver>(log);
                    auto pages = std::make_unique<LoggedPageFactory>(log);
                    realPages_ = pages.get();
                    engine.pages = std::move(pages);
                    if (withCleaner) engine.websiteData = std::make_unique<RecordingCleaner>(log);
                    engine.incognitoPages = [log] {
                        log->calls.push_back("incognito pages");
                        return BrowserLifecycle::IncognitoPages{
                            .pages = std::make_shared<test::ScriptedBrowserWebPageFactory>(), .releaseDataStore = {}};
                    };
                    engine.releaseIncognitoHelpers = [log] { log->calls.push_back("release incognito helpers"); };
                    engine.start = [log] { log->calls.push_back("start"); };
                    return engine;
                };
            },
            std::move(warmUp), std::move(codeLoaded));
    }

    BrowserLifecycle::Engine make(bool withCleaner = true) { return deferred(withCleaner)(downloads_, files_); }

    // One whose warm-up keeps the step it is handed, for the test to run when it will.
    BrowserLifecycle::Engine makeWarming(std::function<void()> codeLoaded = {}) {
        return deferred(
            true,
            [this](std::function<void()> step) {
                ++warmUps_;
                warmLoad_ = std::move(step);
            },
            std::move(codeLoaded))(downloads_, files_);
    }

    // The step handed last, run as the idle turn would; nothing when none is waiting.
    void runHandedStep() {
        if (auto step = std::exchange(warmLoad_, {})) step();
    }

    int warmUps_ = 0;
    std::function<void()> warmLoad_;

    std::shared_ptr<EngineLog> log_ = std::make_shared<EngineLog>();
    LoggedPageFactory* realPages_ = nullptr;
    test::ManualClock clock_;
    SystemDownloadFileSystem files_{QDBusConnection(QStringLiteral("qiv-deferred-engine-no-bus"))};
    BrowserDownloadCenter downloads_{nullptr, files_, clock_};
};

TEST_F(DeferredBrowserEngineTest, NothingOfTheEngineLoadsUntilAPageIsMadeAndItStartsThen) {
    BrowserLifecycle::Engine engine = make();
    ASSERT_TRUE(engine.pages && engine.driver && engine.websiteData && engine.incognitoPages);
    engine.start();
    engine.releaseIncognitoHelpers();
    EXPECT_EQ(log_->loads, 0) << "starting the browser and releasing helpers that never ran load nothing";
    EXPECT_TRUE(log_->calls.empty());

    const auto first = engine.pages->makePage("a", {});
    const auto second = engine.pages->makePage("b", {});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(log_->loads, 1);
    // The browser started before the engine was made: the engine starts as it is made, before its first page.
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"start", "page a", "page b"}));

    engine.releaseIncognitoHelpers();
    EXPECT_EQ(log_->calls.back(), "release incognito helpers");
}

TEST_F(DeferredBrowserEngineTest, TheWarmUpLoadsTheCodeAfterTheStartAndMakesNothing) {
    BrowserLifecycle::Engine engine = makeWarming();
    EXPECT_EQ(warmUps_, 0) << "nothing is handed before the start";
    engine.start();
    engine.start();
    ASSERT_EQ(warmUps_, 1);
    ASSERT_TRUE(warmLoad_);
    EXPECT_EQ(log_->loads, 0) << "the warm-up decides when";

    warmLoad_();
    EXPECT_EQ(log_->loads, 1);
    EXPECT_TRUE(log_->calls.empty()) << "loading makes no piece and starts nothing";
    warmLoad_();
    EXPECT_EQ(log_->loads, 1);

    const auto page = engine.pages->makePage("a", {});
    ASSERT_TRUE(page);
    EXPECT_EQ(log_->loads, 1) << "the page finds the code loaded";
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"start", "page a"}));
}

// Each step is handed once the one before has run, so that each takes an idle
// turn of its own: the code, then the program's own readiness (the window).
// Neither makes a piece (the profile would cost the idle program its
// memory); a page asked for then finds the code loaded and makes them once.
TEST_F(DeferredBrowserEngineTest, TheWarmUpReadiesTheCodeThenTheWindowOneStepATurn) {
    BrowserLifecycle::Engine engine = makeWarming([log = log_] { log->calls.push_back("code loaded"); });
    EXPECT_EQ(warmUps_, 0) << "nothing before the start";
    engine.start();
    ASSERT_EQ(warmUps_, 1);

    runHandedStep();
    EXPECT_EQ(log_->loads, 1);
    EXPECT_TRUE(log_->calls.empty()) << "the code alone";
    ASSERT_EQ(warmUps_, 2) << "the next step waits for a turn of its own";

    runHandedStep();
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"code loaded"}));
    EXPECT_EQ(warmUps_, 2) << "nothing is left to warm";
    EXPECT_FALSE(warmLoad_);
    EXPECT_EQ(log_->makes, 0) << "no piece, no profile";

    ASSERT_TRUE(engine.pages->makePage("typed", {}));
    EXPECT_EQ(log_->loads, 1);
    EXPECT_EQ(log_->makes, 1);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"code loaded", "start", "page typed"}));
}

// A page announced (a new tab waits for its address) makes the pieces, and
// has them ready theirs, on a turn of the warm-up's; once, however often it
// is announced before. Later announcements reach the real factory at once.
TEST_F(DeferredBrowserEngineTest, AnAnnouncedPageMakesThePiecesOnAWarmUpTurn) {
    BrowserLifecycle::Engine engine = makeWarming();
    engine.start();
    runHandedStep();
    ASSERT_EQ(log_->loads, 1);
    const int handed = warmUps_;

    engine.pages->prepare();
    engine.pages->prepare();
    EXPECT_EQ(warmUps_, handed + 1) << "handed once";
    EXPECT_EQ(log_->makes, 0) << "not in the turn that announced it";
    runHandedStep();
    EXPECT_EQ(log_->makes, 1);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"start", "prepare pages"}));

    engine.pages->prepare();
    ASSERT_TRUE(engine.pages->makePage("typed", {}));
    EXPECT_EQ(log_->makes, 1);
    EXPECT_EQ(log_->loads, 1);
    EXPECT_EQ(warmUps_, handed + 1);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"start", "prepare pages", "prepare pages", "page typed"}));
}

TEST_F(DeferredBrowserEngineTest, WithoutAWarmUpAnAnnouncedPageMakesThePiecesAtOnce) {
    BrowserLifecycle::Engine engine = make();
    engine.pages->prepare();
    EXPECT_EQ(log_->loads, 1);
    EXPECT_EQ(log_->makes, 1);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"prepare pages"})) << "not started: nothing starts";
}

// A page asked for before the warm-up is through loads what is left itself,
// once; the steps still to come do nothing.
TEST_F(DeferredBrowserEngineTest, APageAskedForEndsTheWarmUpWhereverItIs) {
    struct Case {
        int stepsRun;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{0, {"start", "page a"}}, Case{1, {"start", "page a"}}}) {
        SCOPED_TRACE(c.stepsRun);
        log_ = std::make_shared<EngineLog>();
        warmUps_ = 0;
        BrowserLifecycle::Engine engine = makeWarming([log = log_] { log->calls.push_back("code loaded"); });
        engine.start();
        for (int step = 0; step < c.stepsRun; ++step) runHandedStep();
        const int handed = warmUps_;
        ASSERT_TRUE(engine.pages->makePage("a", {}));
        runHandedStep();
        EXPECT_EQ(warmUps_, handed) << "the warm-up ends";
        EXPECT_EQ(log_->loads, 1);
        EXPECT_EQ(log_->makes, 1);
        EXPECT_EQ(log_->calls, c.calls);
    }
}

// Another need (a download command) that makes the engine first leaves the
// warm-up going: the window is still readied for the page to come.
TEST_F(DeferredBrowserEngineTest, AnotherNeedThatComesFirstLeavesTheWarmUpGoing) {
    BrowserLifecycle::Engine engine = makeWarming([log = log_] { log->calls.push_back("code loaded"); });
    engine.start();
    engine.driver->pause("p");
    for (int step = 0; step < 2; ++step) runHandedStep();
    EXPECT_EQ(warmUps_, 2);
    EXPECT_EQ(log_->loads, 1);
    EXPECT_EQ(log_->makes, 1);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"start", "pause p", "code loaded"}));
}

TEST_F(DeferredBrowserEngineTest, AWarmUpThatComesLateOrAfterTheEngineDoesNothing) {
    {
        BrowserLifecycle::Engine engine = makeWarming();
        engine.start();
        ASSERT_TRUE(warmLoad_);
        ASSERT_TRUE(engine.pages->makePage("a", {}));
        warmLoad_();
        EXPECT_EQ(log_->loads, 1) << "a need that came first loaded it";
        EXPECT_EQ(log_->calls, (std::vector<std::string>{"start", "page a"}));
    }
    warmLoad_();
    EXPECT_EQ(log_->loads, 1) << "nothing once the engine is gone";

    // Made before the start: there is nothing left to warm.
    warmUps_ = 0;
    BrowserLifecycle::Engine made = makeWarming();
    made.incognitoPages();
    made.start();
    EXPECT_EQ(warmUps_, 0);
}

TEST_F(DeferredBrowserEngineTest, AnEngineMadeBeforeTheBrowserStartsStartsWithIt) {
    BrowserLifecycle::Engine engine = make();
    engine.incognitoPages();
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"incognito pages"}));
    engine.start();
    engine.start();
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"incognito pages", "start"})) << "once";
    EXPECT_EQ(log_->loads, 1);
}

// Each download command reaches the real driver, loading the engine the first time.
TEST_F(DeferredBrowserEngineTest, DownloadCommandsLoadTheEngineAndReachItsDriver) {
    BrowserLifecycle::Engine engine = make();
    engine.driver->pause("p");
    EXPECT_EQ(log_->loads, 1);
    engine.driver->preparePublicResource("r", std::string("icon"));
    EXPECT_TRUE(engine.driver->resume("resumable"));
    EXPECT_FALSE(engine.driver->resume("other"));
    engine.driver->cancel("c");
    engine.driver->discardResumeData("d");
    engine.driver->restart("s", QUrl(QStringLiteral("https://example.com/f")), QUrl(), BrowserScope::Normal);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"pause p", "prepare r", "resume resumable", "resume other",
                                                     "cancel c", "discard d", "restart s"}));
    EXPECT_EQ(log_->loads, 1);
}

TEST_F(DeferredBrowserEngineTest, ClearingWebsiteDataLoadsTheEngineAndAnswersAsItsCleanerDoes) {
    {
        BrowserLifecycle::Engine engine = make();
        EXPECT_TRUE(QCoro::waitFor(engine.websiteData->clearWebsiteData(true, true, std::nullopt)));
        EXPECT_EQ(log_->loads, 1);
        EXPECT_EQ(log_->calls.front(), "clear");
    }
    BrowserLifecycle::Engine withoutCleaner = make(false);
    EXPECT_FALSE(QCoro::waitFor(withoutCleaner.websiteData->clearWebsiteData(true, false, std::nullopt)))
        << "an engine that cannot clear has not cleared";
    EXPECT_EQ(log_->loads, 2);
}

TEST_F(DeferredBrowserEngineTest, TheRealFactorysStorageRenewalsReachTheListenersOfTheStandIn) {
    BrowserLifecycle::Engine engine = make();
    QObject listener;
    int renewals = 0;
    engine.pages->onStorageRenewed(&listener, [&renewals] { ++renewals; });
    ASSERT_TRUE(engine.pages->makePage("a", {}));
    ASSERT_NE(realPages_, nullptr);
    realPages_->renewStorage();
    EXPECT_EQ(renewals, 1);
}

// As the container lets its engine go: the driver before the page factory.
TEST_F(DeferredBrowserEngineTest, TheRealPiecesGoWithTheStandInsInTheContainersOrder) {
    BrowserLifecycle::Engine engine = make();
    ASSERT_TRUE(engine.pages->makePage("a", {}));
    log_->calls.clear();
    engine = {};
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"driver gone", "pages gone"}));
}

}  // namespace
}  // namespace qiv
