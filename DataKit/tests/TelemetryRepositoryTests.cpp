#include "APIClientTestSupport.h"

#include "DataKit/Repositories/TelemetryRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::runTask;
using test::spinUntil;

// A configuration port that answers what the test set.
struct FixedConfig final : ConfigRepository {
    AppConfig value = AppConfig::defaults();
    QCoro::Task<AppConfig> current() override { co_return value; }
    QCoro::Task<AppConfig> refresh(CancelToken) override { co_return value; }

    void set(const char* key, ConfigValue item) {
        auto items = value.items;
        items[key] = std::move(item);
        value = AppConfig::resolved(items, std::nullopt, 0);
    }
};

struct TelemetryRepositoryTest : ::testing::Test, test::APIClientHarness {
    FixedConfig config;
    TelemetryRepositoryImpl repository{client, config, store, "app-session-1", clock};

    ~TelemetryRepositoryTest() override { runTask(repository.stop()); }

    TelemetryEvent event(int n, std::optional<std::string> sessionId = std::nullopt) {
        return TelemetryEvent("e" + std::to_string(n), TelemetryEvent::EventType::AppForeground, clock.now(),
                              std::move(sessionId), {});
    }
    void track(int from, int to) {
        for (int n = from; n < to; ++n) runTask(repository.track(event(n)));
    }
    static HTTPReply accepted(std::int64_t count) { return envelope(0, {{"accepted", count}, {"rejected", 0}}); }
    // The event ids of the batch sent as request `index`.
    std::vector<std::string> sentIds(std::size_t index) {
        const auto body = nlohmann::json::parse(*transport.requests().at(index).body);
        std::vector<std::string> ids;
        for (const auto& e : body["events"]) ids.push_back(e["event_id"]);
        return ids;
    }
    static std::vector<std::string> ids(int from, int to) {
        std::vector<std::string> result;
        for (int n = from; n < to; ++n) result.push_back("e" + std::to_string(n));
        return result;
    }
};

TEST_F(TelemetryRepositoryTest, SendsInBatchesBoundToTheAccount) {
    signIn("A1", "u1");
    track(0, 120);
    runTask(repository.track(event(120, "own-session")));
    transport.enqueue(accepted(50));
    transport.enqueue(accepted(50));
    transport.enqueue(accepted(21));
    runTask(repository.flush());

    ASSERT_EQ(transport.requestCount(), 3u);
    EXPECT_EQ(sentIds(0), ids(0, 50));
    EXPECT_EQ(sentIds(1), ids(50, 100));
    EXPECT_EQ(sentIds(2), ids(100, 121));
    const auto body = nlohmann::json::parse(*transport.requests().at(2).body);
    EXPECT_EQ(body["events"][0]["session_id"], "app-session-1");
    EXPECT_EQ(body["events"][20]["session_id"], "own-session");
    const HTTPRequest sent = transport.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url.path(), QStringLiteral("/base/app/v1/events"));
    EXPECT_EQ(sent.header("Authorization"), "Bearer A1");
    EXPECT_EQ(repository.bufferedCount(), 0u);
}

TEST_F(TelemetryRepositoryTest, NothingIsSentWithoutAnAccountAndTheEventsStay) {
    track(0, 3);
    runTask(repository.flush());
    EXPECT_EQ(transport.requestCount(), 0u);
    EXPECT_EQ(repository.bufferedCount(), 3u);
}

TEST_F(TelemetryRepositoryTest, TelemetryTurnedOffDropsTheBuffer) {
    signIn("A1");
    config.set(AppConfig::Key::telemetryEnabled, ConfigValue::fromBool(false));
    track(0, 3);
    runTask(repository.flush());
    EXPECT_EQ(transport.requestCount(), 0u);
    EXPECT_EQ(repository.bufferedCount(), 0u);
}

// A failure a later attempt may cure keeps the batch, in order, ahead of newer
// events; a batch the backend refused as such is dropped and the rest go on.
TEST_F(TelemetryRepositoryTest, FailedBatchesAreKeptOrDroppedByTheirFailure) {
    signIn("A1");
    struct Case {
        const char* name;
        std::function<void(test::ScriptedHTTPTransport&)> script;
        std::size_t requests;
        std::size_t left;
    };
    const std::vector<Case> cases = {
        {"no network", [](auto& t) { t.enqueueError(TransportError(TransportError::Kind::CannotConnect, "refused")); },
         1, 60},
        {"server busy", [](auto& t) { t.enqueueReply(503, "busy"); }, 1, 60},
        {"rate limited", [](auto& t) { t.enqueue(failure(2011)); }, 1, 60},
        {"server trouble", [](auto& t) { t.enqueue(failure(5001)); }, 1, 60},
        {"batch too large",
         [](auto& t) {
             t.enqueue(failure(3501));
             t.enqueue(accepted(10));
         },
         2, 0},
        {"request too large",
         [](auto& t) {
             t.enqueue(failure(1004));
             t.enqueue(accepted(10));
         },
         2, 0},
        {"validation",
         [](auto& t) {
             t.enqueue(failure(1003));
             t.enqueue(accepted(10));
         },
         2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = transport.requestCount();
        track(0, 60);
        c.script(transport);
        runTask(repository.flush());
        EXPECT_EQ(transport.requestCount() - before, c.requests);
        EXPECT_EQ(repository.bufferedCount(), c.left);
        if (c.left > 0) {
            // Kept in order: the next flush sends the same events first.
            transport.enqueue(accepted(50));
            transport.enqueue(accepted(10));
            runTask(repository.flush());
            EXPECT_EQ(sentIds(transport.requestCount() - 2), ids(0, 50));
            EXPECT_EQ(repository.bufferedCount(), 0u);
        } else {
            EXPECT_EQ(sentIds(transport.requestCount() - 1), ids(50, 60));
        }
    }
}

TEST_F(TelemetryRepositoryTest, TheBufferKeepsTheNewestEvents) {
    track(0, static_cast<int>(TelemetryRepositoryImpl::maxBuffered) + 10);
    EXPECT_EQ(repository.bufferedCount(), TelemetryRepositoryImpl::maxBuffered);
    signIn("A1");
    transport.enqueue(accepted(50));
    transport.enqueueError(TransportError(TransportError::Kind::Timeout, "slow"));
    runTask(repository.flush());
    EXPECT_EQ(sentIds(0), ids(10, 60));
}

TEST_F(TelemetryRepositoryTest, AFlushDuringAFlushJoinsIt) {
    signIn("A1");
    track(0, 2);
    auto held = transport.enqueueHeld(accepted(2));
    bool firstDone = false;
    bool secondDone = false;
    auto flushOnce = [this](bool& done) -> QCoro::Task<void> {
        co_await repository.flush();
        done = true;
    };
    auto first = flushOnce(firstDone);
    ASSERT_TRUE(spinUntil([&] { return held->isWaiting(); }));
    auto second = flushOnce(secondDone);
    held->release();
    ASSERT_TRUE(spinUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(transport.requestCount(), 1u);
}

TEST_F(TelemetryRepositoryTest, AutoFlushRunsOnTheClockUntilStopped) {
    signIn("A1");
    config.set(AppConfig::Key::telemetryFlushIntervalSec, ConfigValue::fromInt(10));
    repository.startAutoFlush();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    track(0, 1);

    clock.advance(std::chrono::seconds(9));
    test::spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(transport.requestCount(), 0u);

    transport.enqueue(accepted(1));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return transport.requestCount() == 1 && clock.pendingSleepers() == 1; }));
    EXPECT_TRUE(repository.isAutoFlushing());

    runTask(repository.stop());
    EXPECT_FALSE(repository.isAutoFlushing());
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    track(1, 2);
    clock.advance(std::chrono::seconds(60));
    test::spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(transport.requestCount(), 1u);
    EXPECT_EQ(repository.bufferedCount(), 1u);
}

TEST_F(TelemetryRepositoryTest, StoppingCutsAFlushShortAndKeepsItsBatch) {
    signIn("A1");
    track(0, 3);
    auto held = transport.enqueueHeld(accepted(3));
    bool done = false;
    auto flushOnce = [this, &done]() -> QCoro::Task<void> {
        co_await repository.flush();
        done = true;
    };
    auto flushing = flushOnce();
    ASSERT_TRUE(spinUntil([&] { return held->isWaiting(); }));
    runTask(repository.stop());
    EXPECT_TRUE(held->wasCancelled());
    EXPECT_TRUE(done);
    EXPECT_EQ(repository.bufferedCount(), 3u);

    // Flushing still works after a stop.
    transport.enqueue(accepted(3));
    runTask(repository.flush());
    EXPECT_EQ(repository.bufferedCount(), 0u);
}

}  // namespace
}  // namespace qiv
