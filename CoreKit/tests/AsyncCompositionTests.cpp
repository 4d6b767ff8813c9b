#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Async/NetworkReply.h"
#include "CoreKit/Async/RunInBackground.h"
#include "CoreKit/Async/SerialGate.h"
#include "CoreKit/Async/SerialQueue.h"
#include "CoreKit/Async/SharedInFlight.h"
#include "CoreKit/Async/WhenAll.h"
#include "CoreKit/Async/WithTimeout.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::runTask;
using test::spinUntil;

// --- SharedInFlight --------------------------------------------------------------

TEST(SharedInFlight, ConcurrentCallersShareOneOperation) {
    SharedInFlight<int> inFlight;
    OneShot<int> gate(-1);
    int starts = 0;
    auto operation = [&]() -> QCoro::Task<int> {
        ++starts;
        co_return co_await gate;
    };
    std::vector<int> results;
    auto caller = [&]() -> QCoro::Task<void> { results.push_back(co_await inFlight.run(operation)); };
    auto a = caller();
    auto b = caller();
    auto c = caller();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(inFlight.isRunning());
    EXPECT_TRUE(results.empty());
    gate.resolve(42);
    EXPECT_EQ(results, (std::vector<int>{42, 42, 42}));
    EXPECT_FALSE(inFlight.isRunning());
    // Finished: the next caller starts a new operation and does not suspend on the old one.
    OneShot<int> second(-1);
    second.resolve(5);
    int got = 0;
    auto dBody = [&]() -> QCoro::Task<void> {
        got = co_await inFlight.run([&]() -> QCoro::Task<int> { co_return co_await second; });
    };
    auto d = dBody();
    EXPECT_EQ(got, 5);
}

TEST(SharedInFlight, ErrorReachesEveryWaiter) {
    SharedInFlight<int> inFlight;
    OneShot<int> gate(-1);
    auto operation = [&]() -> QCoro::Task<int> { co_return co_await gate; };
    int failures = 0;
    auto caller = [&]() -> QCoro::Task<void> {
        try {
            co_await inFlight.run(operation);
        } catch (const std::runtime_error&) {
            ++failures;
        }
    };
    auto a = caller();
    auto b = caller();
    gate.fail(std::runtime_error("refresh failed"));
    EXPECT_EQ(failures, 2);
}

TEST(SharedInFlight, CancelledCallerStopsWaitingWithoutStoppingTheOthers) {
    SharedInFlight<void> inFlight;
    OneShot<bool> gate(false);
    bool operationFinished = false;
    auto operation = [&]() -> QCoro::Task<void> {
        co_await gate;
        operationFinished = true;
    };
    CancelSource first;
    bool firstCancelled = false;
    bool secondDone = false;
    auto aBody = [&]() -> QCoro::Task<void> {
        try {
            co_await inFlight.run(operation, first.token());
        } catch (const CancelledError&) {
            firstCancelled = true;
        }
    };
    auto a = aBody();
    auto bBody = [&]() -> QCoro::Task<void> {
        co_await inFlight.run(operation);
        secondDone = true;
    };
    auto b = bBody();
    first.cancel();
    EXPECT_TRUE(firstCancelled);
    EXPECT_FALSE(operationFinished);
    gate.resolve(true);
    EXPECT_TRUE(operationFinished);
    EXPECT_TRUE(secondDone);
}

// The flight's own end touches nothing of a gone owner (the sanitizer build sees it if it does).
TEST(SharedInFlight, AFlightOutlivingItsOwnerStillAnswersItsWaiters) {
    auto inFlight = std::make_unique<SharedInFlight<int>>();
    OneShot<int> gate(-1);
    std::optional<int> got;
    auto caller = [&]() -> QCoro::Task<void> {
        got = co_await inFlight->run([&]() -> QCoro::Task<int> { co_return co_await gate; });
    };
    auto task = caller();
    inFlight.reset();
    EXPECT_FALSE(got);
    gate.resolve(7);
    EXPECT_EQ(got, 7);
}

// --- withTimeout ------------------------------------------------------------------

TEST(WithTimeout, ValueBeforeTheLimitWinsAndStopsTheTimer) {
    ManualClock clock;
    OneShot<int> reply(-1);
    std::optional<int> got;
    auto taskBody = [&]() -> QCoro::Task<void> {
        got = co_await withTimeout<int>(clock, 3s, [&](CancelToken) -> QCoro::Task<int> { co_return co_await reply; });
    };
    auto task = taskBody();
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    clock.advance(1s);
    reply.resolve(9);
    EXPECT_EQ(got, 9);
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "the timer must be cancelled once the race is decided";
}

TEST(WithTimeout, LimitWinsAndCancelsTheOperation) {
    ManualClock clock;
    bool operationCancelled = false;
    bool timedOut = false;
    auto taskBody = [&]() -> QCoro::Task<void> {
        try {
            co_await withTimeout<void>(clock, 3s, [&](CancelToken token) -> QCoro::Task<void> {
                operationCancelled = co_await clock.sleepQuietly(10s, token) == SleepOutcome::Cancelled;
            });
        } catch (const TimeoutError&) {
            timedOut = true;
        }
    };
    auto task = taskBody();
    clock.advance(2999ms);
    EXPECT_FALSE(timedOut);
    clock.advance(1ms);
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(operationCancelled);
}

TEST(WithTimeout, ErrorOfTheOperationIsRethrownAndCallerCancellationWins) {
    ManualClock clock;
    EXPECT_THROW(runTask(withTimeout<int>(clock, 1s,
                                          [](CancelToken) -> QCoro::Task<int> {
                                              throw std::logic_error("bad");
                                              co_return 0;
                                          })),
                 std::logic_error);

    CancelSource caller;
    bool cancelled = false;
    auto taskBody = [&]() -> QCoro::Task<void> {
        try {
            co_await withTimeout<int>(
                clock, 1s,
                [&](CancelToken t) -> QCoro::Task<int> {
                    co_await clock.sleep(1h, t);
                    co_return 1;
                },
                caller.token());
        } catch (const CancelledError&) {
            cancelled = true;
        }
    };
    auto task = taskBody();
    caller.cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

// --- SerialGate ----------------------------------------------------------------

TEST(SerialGate, RunsOneAtATimeInArrivalOrder) {
    SerialGate gate;
    std::vector<std::string> events;
    std::vector<OneShot<bool>> releases;  // distinct states: copies of one OneShot would share it
    for (int i = 0; i < 3; ++i) releases.emplace_back(false);
    std::vector<QCoro::Task<int>> calls;
    for (int i = 0; i < 3; ++i) {
        calls.push_back(gate.run<int>([&, i]() -> QCoro::Task<int> {
            events.push_back("start " + std::to_string(i));
            co_await releases[static_cast<std::size_t>(i)];
            events.push_back("end " + std::to_string(i));
            co_return i * 10;
        }));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"start 0"}));
    releases[1].resolve(true);  // finishing out of order must not let 1 run before 0 ends
    EXPECT_EQ(events.size(), 1u);
    releases[0].resolve(true);
    releases[2].resolve(true);
    EXPECT_EQ(events, (std::vector<std::string>{"start 0", "end 0", "start 1", "end 1", "start 2", "end 2"}));
    EXPECT_EQ(runTask(whenAll(std::move(calls))), (std::vector<int>{0, 10, 20}));
    EXPECT_TRUE(gate.isIdle());
}

TEST(SerialGate, FailureStaysWithItsCallerAndTheGateGoesOn) {
    SerialGate gate;
    EXPECT_THROW(runTask(gate.run<void>([]() -> QCoro::Task<void> {
                     throw std::runtime_error("first fails");
                     co_return;
                 })),
                 std::runtime_error);
    EXPECT_EQ(runTask(gate.run<int>([]() -> QCoro::Task<int> { co_return 2; })), 2);
}

TEST(SerialGate, CancelledWaiterGivesItsTurnUp) {
    SerialGate gate;
    OneShot<bool> hold(false);
    std::vector<int> ran;
    auto first = gate.run<void>([&]() -> QCoro::Task<void> {
        ran.push_back(1);
        co_await hold;
    });
    CancelSource cancelSecond;
    bool secondCancelled = false;
    auto secondBody = [&]() -> QCoro::Task<void> {
        try {
            co_await gate.run<void>(
                [&]() -> QCoro::Task<void> {
                    ran.push_back(2);
                    co_return;
                },
                cancelSecond.token());
        } catch (const CancelledError&) {
            secondCancelled = true;
        }
    };
    auto second = secondBody();
    auto third = gate.run<void>([&]() -> QCoro::Task<void> {
        ran.push_back(3);
        co_return;
    });
    cancelSecond.cancel();
    EXPECT_TRUE(secondCancelled);
    hold.resolve(true);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(SerialGate, EnqueueDetachesLogsFailuresAndDrainWaits) {
    test::LogCapture logs;
    SerialGate gate;
    ManualClock clock;
    std::vector<int> done;
    gate.enqueue([&]() -> QCoro::Task<void> {
        co_await clock.sleep(1s);
        done.push_back(1);
    });
    gate.enqueue([&]() -> QCoro::Task<void> {
        throw std::runtime_error("写入失败");
        co_return;
    });
    gate.enqueue([&]() -> QCoro::Task<void> {
        done.push_back(3);
        co_return;
    });
    bool drained = false;
    auto waiterBody = [&]() -> QCoro::Task<void> {
        co_await gate.drain();
        drained = true;
    };
    auto waiter = waiterBody();
    EXPECT_FALSE(drained);
    clock.advance(1s);
    EXPECT_EQ(done, (std::vector<int>{1, 3}));
    EXPECT_TRUE(drained);
    EXPECT_TRUE(logs.contains(QStringLiteral("写入失败")));
    // An idle gate drains without suspending.
    bool immediate = false;
    auto idleBody = [&]() -> QCoro::Task<void> {
        co_await gate.drain();
        immediate = true;
    };
    auto idle = idleBody();
    EXPECT_TRUE(immediate);
}

// --- AsyncStream --------------------------------------------------------------

TEST(AsyncStream, DeliversInOrderAndEndsAfterFinish) {
    AsyncStream<int> stream;
    std::vector<int> seen;
    bool ended = false;
    auto consumerBody = [&]() -> QCoro::Task<void> {
        while (auto value = co_await stream.next()) seen.push_back(*value);
        ended = true;
    };
    auto consumer = consumerBody();
    EXPECT_TRUE(seen.empty());
    stream.yield(1);
    stream.yield(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    stream.finish();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(stream.yield(3));
}

TEST(AsyncStream, NewestBufferKeepsOnlyTheLatestValues) {
    AsyncStream<int> stream(AsyncStream<int>::Buffering::newest(2));
    for (int i = 1; i <= 5; ++i) stream.yield(i);
    stream.finish();
    std::vector<int> seen;
    runTask([&]() -> QCoro::Task<void> {
        while (auto value = co_await stream.next()) seen.push_back(*value);
    }());
    EXPECT_EQ(seen, (std::vector<int>{4, 5})) << "buffered values survive finish()";
}

TEST(AsyncStream, TerminationRunsOnceAndCancelDropsTheBuffer) {
    AsyncStream<int> stream;
    int terminations = 0;
    stream.onTermination([&] { ++terminations; });
    stream.yield(1);
    stream.cancel();
    stream.finish();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(runTask(stream.next()), std::nullopt);
    int late = 0;
    stream.onTermination([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(AsyncStream, WaitingConsumerCanBeCancelledAndValuesFromAnotherThreadArrive) {
    AsyncStream<int> stream;
    CancelSource source;
    bool cancelled = false;
    auto consumerBody = [&]() -> QCoro::Task<void> {
        try {
            co_await stream.next(source.token());
        } catch (const CancelledError&) {
            cancelled = true;
        }
    };
    auto consumer = consumerBody();
    source.cancel();
    EXPECT_TRUE(cancelled);

    QThread* resumedOn = nullptr;
    std::thread producer([stream] { stream.yield(8); });
    const auto value = runTask([&]() -> QCoro::Task<std::optional<int>> {
        auto v = co_await stream.next();
        resumedOn = QThread::currentThread();
        co_return v;
    }());
    producer.join();
    EXPECT_EQ(value, 8);
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

// --- whenAll and bounded parallelism ----------------------------------------------

TEST(WhenAll, GivesResultsInOrderAndTheFirstErrorAfterAllEnded) {
    ManualClock clock;
    auto delayed = [&](int value, Nanoseconds d) -> QCoro::Task<int> {
        co_await clock.sleep(d);
        co_return value;
    };
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(delayed(1, 3s));
    tasks.push_back(delayed(2, 1s));
    std::optional<std::vector<int>> results;
    auto allBody = [&]() -> QCoro::Task<void> { results = co_await whenAll(std::move(tasks)); };
    auto all = allBody();
    clock.advance(1s);
    EXPECT_FALSE(results);
    clock.advance(2s);
    EXPECT_EQ(results, (std::vector<int>{1, 2}));

    bool secondFinished = false;
    auto secondBody = [&]() -> QCoro::Task<void> {
        co_await clock.sleep(1s);
        secondFinished = true;
    };
    std::vector<QCoro::Task<void>> failing;
    failing.push_back([]() -> QCoro::Task<void> {
        throw std::runtime_error("first");
        co_return;
    }());
    failing.push_back(secondBody());
    bool threw = false;
    auto joinedBody = [&]() -> QCoro::Task<void> {
        try {
            co_await whenAll(std::move(failing));
        } catch (const std::runtime_error&) {
            threw = true;
        }
    };
    auto joined = joinedBody();
    EXPECT_FALSE(threw) << "must wait for every task before failing";
    clock.advance(1s);
    EXPECT_TRUE(threw);
    EXPECT_TRUE(secondFinished);
}

TEST(MapBounded, NeverExceedsTheBoundAndStartsInOrder) {
    ManualClock clock;
    int running = 0;
    int peak = 0;
    std::vector<int> starts;
    std::vector<int> items(20);
    for (int i = 0; i < 20; ++i) items[static_cast<std::size_t>(i)] = i;
    std::optional<std::vector<int>> results;
    auto taskBody = [&]() -> QCoro::Task<void> {
        results = co_await mapBounded<int, int>(items, 8, [&](const int& item) -> QCoro::Task<int> {
            starts.push_back(item);
            peak = std::max(peak, ++running);
            co_await clock.sleep(Nanoseconds(std::chrono::milliseconds(1 + (item * 7) % 5)));
            --running;
            co_return item * 2;
        });
    };
    auto task = taskBody();
    clock.advance(1s);
    ASSERT_TRUE(results);
    EXPECT_EQ(peak, 8);
    EXPECT_EQ(starts, items);
    for (int i = 0; i < 20; ++i) EXPECT_EQ((*results)[static_cast<std::size_t>(i)], i * 2);
    EXPECT_EQ(runTask(mapBounded<int, int>({}, 4, [](const int& v) -> QCoro::Task<int> { co_return v; })).size(), 0u);
}

// --- Threads ---------------------------------------------------------------------

TEST(RunInBackground, RunsOffTheCallingThreadAndResumesOnIt) {
    QThread* workerThread = nullptr;
    QThread* resumedOn = nullptr;
    const int value = runTask([&]() -> QCoro::Task<int> {
        int v = co_await runInBackground([&] {
            workerThread = QThread::currentThread();
            return 21;
        });
        resumedOn = QThread::currentThread();
        co_return v * 2;
    }());
    EXPECT_EQ(value, 42);
    EXPECT_NE(workerThread, QThread::currentThread());
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_THROW(runTask(runInBackground([]() -> int { throw std::invalid_argument("x"); })), std::invalid_argument);
}

TEST(SerialQueue, RunsJobsInOrderOnOneThreadAndDrains) {
    SerialQueue queue("com.veltrasso.test-queue");
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::mutex lock;
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            std::lock_guard guard(lock);
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
    }
    queue.drainSync();
    std::lock_guard guard(lock);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(SerialQueue, AwaitableRunReturnsOnTheCallerAndFailuresDoNotStopTheQueue) {
    SerialQueue queue("com.veltrasso.test-queue");
    test::LogCapture logs;
    queue.async([] { throw std::runtime_error("job failed"); });
    EXPECT_EQ(runTask(queue.run([] { return 5; })), 5);
    EXPECT_TRUE(logs.contains(QStringLiteral("job failed")));
}

// --- Network replies -------------------------------------------------------------

TEST(AwaitReply, CancellationAbortsTheReply) {
    QTcpServer server;  // accepts and never answers
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QNetworkAccessManager manager;
    QNetworkReply* reply =
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
    CancelSource source;
    QTimer::singleShot(0, [&] {
        spinUntil([&] { return server.hasPendingConnections(); });
        source.cancel();
    });
    EXPECT_THROW(runTask(awaitReply(reply, source.token())), CancelledError);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    reply->deleteLater();
}

TEST(AwaitReply, FinishedReplyDoesNotSuspend) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    });
    QNetworkAccessManager manager;
    QNetworkReply* reply =
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
    runTask(awaitReply(reply));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
    bool reached = false;
    auto againBody = [&]() -> QCoro::Task<void> {
        co_await awaitReply(reply);
        reached = true;
    };
    auto again = againBody();
    EXPECT_TRUE(reached);
    reply->deleteLater();
}

}  // namespace
}  // namespace qiv
