#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "VPNSystem/Gate/TunnelOperationGate.h"
#include "VPNSystem/Gate/TunnelPendingClearFlag.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::runTask;
using test::spinUntil;

// Records the order in which gated operations start and end.
struct Journal {
    std::vector<std::string> events;
    void add(std::string event) { events.push_back(std::move(event)); }
};

// An operation that notes its start, sleeps `pause` on the manual clock when asked,
// notes whether its token was cancelled when it ran, and ends.
std::function<QCoro::Task<std::string>(CancelToken)> noting(Journal& journal, ManualClock& clock, std::string name,
                                                            Nanoseconds pause = 0ns) {
    return [&journal, &clock, name, pause](CancelToken token) -> QCoro::Task<std::string> {
        journal.add("start " + name + (token.isCancelled() ? " (cancelled)" : ""));
        if (pause > 0ns) co_await clock.sleep(pause);
        journal.add("end " + name);
        co_return std::string(name);  // a copy: QCoro's co_return moves from a named capture
    };
}

TEST(TunnelOperationGate, OperationsFromSeveralTasksRunOneAfterAnotherInAdmissionOrder) {
    ManualClock clock;
    Journal journal;
    TunnelOperationGate gate;
    std::vector<std::string> results;
    auto caller = [&](std::string name, Nanoseconds pause) -> QCoro::Task<void> {
        results.push_back(co_await gate.run<std::string>(noting(journal, clock, name, pause)));
    };
    // Each caller runs on its own task; the first one sleeps, the later ones do not.
    auto a = caller("a", 1s);
    auto b = caller("b", 0ns);
    auto c = caller("c", 0ns);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"start a"})) << "b and c wait while a sleeps";
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"start a", "end a", "start b", "end b", "start c", "end c"}));
    EXPECT_EQ(results, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TunnelOperationGate, FailureReachesOnlyItsOwnCallerAndTheNextOperationStillRuns) {
    ManualClock clock;
    Journal journal;
    TunnelOperationGate gate;
    bool firstFailed = false;
    std::string second;
    auto failing = [&]() -> QCoro::Task<void> {
        try {
            co_await gate.run<int>([](CancelToken) -> QCoro::Task<int> {
                throw std::runtime_error("broken");
                co_return 0;
            });
        } catch (const std::runtime_error& error) {
            firstFailed = std::string(error.what()) == "broken";
        }
    };
    auto next = [&]() -> QCoro::Task<void> { second = co_await gate.run<std::string>(noting(journal, clock, "b")); };
    auto a = failing();
    auto b = next();
    ASSERT_TRUE(spinUntil([&] { return !second.empty(); }));
    EXPECT_TRUE(firstFailed) << "the failure, unchanged, reaches its caller";
    EXPECT_EQ(second, "b");
}

TEST(TunnelOperationGate, CancelledCallerKeepsItsTurnAndItsOperationRunsWithTheCancellationSignalled) {
    ManualClock clock;
    Journal journal;
    TunnelOperationGate gate;
    std::vector<std::string> results;
    CancelSource cancelB;
    auto caller = [&](std::string name, Nanoseconds pause, CancelToken token) -> QCoro::Task<void> {
        results.push_back(co_await gate.run<std::string>(noting(journal, clock, name, pause), token));
    };
    auto a = caller("a", 1s, {});
    auto b = caller("b", 1s, cancelB.token());
    auto c = caller("c", 0ns, {});
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    cancelB.cancel();
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1 && journal.events.size() == 3; }));
    EXPECT_EQ(journal.events.back(), "start b (cancelled)") << "b runs after a, knowing it was cancelled";
    EXPECT_EQ(results, (std::vector<std::string>{"a"})) << "c waits for the cancelled b, and so does b's caller";
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"start a", "end a", "start b (cancelled)", "end b", "start c", "end c"}));
    EXPECT_EQ(results, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TunnelOperationGate, EnqueueReturnsBeforeItsOperationStartsAndALaterRunWaitsForIt) {
    ManualClock clock;
    Journal journal;
    TunnelOperationGate gate;
    auto queued = gate.enqueue([&](CancelToken) -> QCoro::Task<void> {
        journal.add("start queued");
        co_await clock.sleep(2s);
        journal.add("end queued");
    });
    EXPECT_TRUE(journal.events.empty()) << "enqueue does not wait for its operation to start";
    std::string result;
    auto after = [&]() -> QCoro::Task<void> { result = co_await gate.run<std::string>(noting(journal, clock, "run")); };
    auto task = after();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"start queued"}));
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return !result.empty(); }));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"start queued", "end queued", "start run", "end run"}));
    EXPECT_TRUE(queued.isFinished());
}

TEST(TunnelOperationGate, CancellingAnEnqueuedOperationNeitherSkipsNorReordersIt) {
    ManualClock clock;
    Journal journal;
    TunnelOperationGate gate;
    auto first = gate.enqueue([&](CancelToken) -> QCoro::Task<void> {
        journal.add("start first");
        co_await clock.sleep(1s);
        journal.add("end first");
    });
    auto second = gate.enqueue([&](CancelToken token) -> QCoro::Task<void> {
        journal.add(token.isCancelled() ? "second (cancelled)" : "second");
        co_return;
    });
    auto third = gate.enqueue([&](CancelToken) -> QCoro::Task<void> {
        journal.add("third");
        co_return;
    });
    second.cancel();  // before it could even start
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(journal.events, (std::vector<std::string>{"start first"}))
        << "third must not overtake the sleeping first";
    clock.advance(1s);
    runTask(third.join());
    EXPECT_EQ(journal.events, (std::vector<std::string>{"start first", "end first", "second (cancelled)", "third"}));
}

TEST(TunnelOperationGate, AdmittedOperationsStillRunInOrderAfterTheGateIsGone) {
    ManualClock clock;
    Journal journal;
    GatedTask last;
    {
        TunnelOperationGate gate;
        (void)gate.enqueue([&](CancelToken) -> QCoro::Task<void> {
            journal.add("one");
            co_await clock.sleep(1s);
        });
        last = gate.enqueue([&](CancelToken) -> QCoro::Task<void> {
            journal.add("two");
            co_return;
        });
    }
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(1s);
    runTask(last.join());
    EXPECT_EQ(journal.events, (std::vector<std::string>{"one", "two"}));
}

TEST(TunnelPendingClearFlag, ReadsFalseWhenFreshSurvivesARestartAndIsRemovedWhenTakenDown) {
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const QString file = QString::fromStdString((folder.path() / "settings.ini").string());
    {
        QSettingsKeyValueStore settings(file);
        SettingsPendingClearFlag flag(settings);
        EXPECT_FALSE(flag.isPending()) << "a fresh installation has nothing pending";
        flag.set(true);
        EXPECT_TRUE(flag.isPending());
    }
    {
        QSettingsKeyValueStore reopened(file);
        SettingsPendingClearFlag flag(reopened);
        EXPECT_TRUE(flag.isPending()) << "the flag survives a restart";
        flag.set(false);
        EXPECT_FALSE(flag.isPending());
        EXPECT_EQ(reopened.string(SettingsPendingClearFlag::key), std::nullopt) << "false removes the key";
    }
}

TEST(TunnelPendingClearFlag, ReadsOnlyATrueValueAsPending) {
    const struct {
        std::optional<std::string> stored;
        bool pending;
    } cases[] = {{std::nullopt, false}, {"true", true}, {"1", true}, {"false", false}, {"0", false}, {"yes?", false}};
    for (const auto& c : cases) {
        InMemoryKeyValueStore settings;
        if (c.stored) settings.setString(SettingsPendingClearFlag::key, *c.stored);
        EXPECT_EQ(SettingsPendingClearFlag(settings).isPending(), c.pending) << c.stored.value_or("(none)");
    }
}

}  // namespace
}  // namespace qiv
