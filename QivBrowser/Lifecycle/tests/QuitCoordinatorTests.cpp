#include "QivBrowser/Lifecycle/QuitCoordinator.h"

#include "CoreKit/Async/OneShot.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {
namespace {

using Reply = QuitCoordinator::Reply;

// A quit hook whose every run waits until the test ends it.
struct ScriptedHook {
    enum Outcome { Open, Succeed, Fail };
    int runs = 0;
    OneShot<Outcome> current{Open};

    QuitCoordinator::Hook hook() {
        return [this]() -> QCoro::Task<void> {
            ++runs;
            current = OneShot<Outcome>(Open);
            const OneShot<Outcome> mine = current;
            if (co_await mine.wait() != Succeed) throw std::runtime_error("tunnel still up");
        };
    }
};

struct Step {
    enum Kind { Request, Succeed, Fail, RequestWhileRefused } kind;
    std::optional<Reply> reply = std::nullopt;
};

struct Case {
    std::string name;
    bool installHook;
    std::vector<Step> steps;
    int hookRuns;
    int terminations;
    int refusals;
    bool pendingAtEnd;
    bool confirmedAtEnd;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class QuitCoordinatorTable : public ::testing::TestWithParam<Case> {};

TEST_P(QuitCoordinatorTable, AnswersEveryRequestInOrder) {
    const Case& c = GetParam();
    ScriptedHook hook;
    int terminations = 0;
    std::vector<QStringList> refusals;
    std::optional<Reply> replyDuringRefusal;
    bool requestDuringRefusal = false;
    QuitCoordinator* self = nullptr;
    QuitCoordinator coordinator({[&] { ++terminations; },
                                 [&](const QString& title, const QString& text) {
                                     refusals.push_back({title, text});
                                     if (requestDuringRefusal) replyDuringRefusal = self->requestQuit();
                                 }});
    self = &coordinator;
    if (c.installHook) coordinator.setHook(hook.hook());

    for (const Step& step : c.steps) {
        switch (step.kind) {
            case Step::RequestWhileRefused: requestDuringRefusal = true; [[fallthrough]];
            case Step::Request: {
                const int runsBefore = hook.runs;
                const Reply reply = coordinator.requestQuit();
                ASSERT_EQ(reply, *step.reply);
                if (reply == Reply::Later && step.kind == Step::Request) {
                    ASSERT_TRUE(test::spinUntil([&] { return hook.runs > runsBefore; }));
                }
                break;
            }
            case Step::Succeed:
            case Step::Fail: {
                hook.current.resolve(step.kind == Step::Succeed ? ScriptedHook::Succeed : ScriptedHook::Fail);
                ASSERT_TRUE(test::spinUntil([&] { return !coordinator.isPending(); }));
                break;
            }
        }
    }
    EXPECT_EQ(hook.runs, c.hookRuns);
    EXPECT_EQ(terminations, c.terminations);
    ASSERT_EQ(static_cast<int>(refusals.size()), c.refusals);
    for (const QStringList& refusal : refusals) {
        EXPECT_EQ(refusal, (QStringList{QStringLiteral("暂时无法退出"), QStringLiteral("VPN 断开尚未确认，请重试。")}));
    }
    if (requestDuringRefusal) EXPECT_EQ(replyDuringRefusal, Reply::Cancel);
    EXPECT_EQ(coordinator.isPending(), c.pendingAtEnd);
    EXPECT_EQ(coordinator.isConfirmed(), c.confirmedAtEnd);
    // A hook still waiting is ended, so no suspended frame outlives the test.
    if (coordinator.isPending()) {
        hook.current.resolve(ScriptedHook::Fail);
        EXPECT_TRUE(test::spinUntil([&] { return !coordinator.isPending(); }));
    }
}

const Step request(Reply reply) { return {Step::Request, reply}; }
const Step succeed{Step::Succeed};
const Step fail{Step::Fail};

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitCoordinatorTable,
    ::testing::Values(
        Case{"NoHookEndsAtOnce", false, {request(Reply::Now), request(Reply::Now)}, 0, 2, 0, false, false},
        Case{"HookRunsOnceAndASecondQuickRequestDoesNothing",
             true,
             {request(Reply::Later), request(Reply::Cancel), request(Reply::Cancel)},
             1, 0, 0, true, false},
        Case{"SuccessEndsOnceThenLaterRequestsEndAtOnce",
             true,
             {request(Reply::Later), request(Reply::Cancel), succeed, request(Reply::Now)},
             1, 2, 0, false, true},
        Case{"FailureRefusesAndStays", true, {request(Reply::Later), fail}, 1, 0, 1, false, false},
        Case{"AfterAFailureTheNextRequestRunsTheHookAgain",
             true,
             {request(Reply::Later), fail, request(Reply::Later), succeed},
             2, 1, 1, false, true},
        Case{"ARequestWhileTheRefusalShowsDoesNothing",
             true,
             {request(Reply::Later), Step{Step::RequestWhileRefused, Reply::Cancel}, fail},
             1, 0, 1, false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(QuitCoordinatorTest, TheHookInstalledWhenTheTaskStartsIsTheOneThatRuns) {
    int terminations = 0;
    ScriptedHook first;
    ScriptedHook second;
    QuitCoordinator coordinator({[&] { ++terminations; }, [](const QString&, const QString&) {}});
    coordinator.setHook(first.hook());
    ASSERT_EQ(coordinator.requestQuit(), Reply::Later);
    coordinator.setHook(second.hook());
    ASSERT_TRUE(test::spinUntil([&] { return second.runs == 1; }));
    EXPECT_EQ(first.runs, 0);
    second.current.resolve(ScriptedHook::Succeed);
    ASSERT_TRUE(test::spinUntil([&] { return terminations == 1; }));
}

TEST(QuitCoordinatorTest, AHookRemovedBeforeTheTaskStartsEndsWithoutOne) {
    int terminations = 0;
    ScriptedHook hook;
    QuitCoordinator coordinator({[&] { ++terminations; }, [](const QString&, const QString&) {}});
    coordinator.setHook(hook.hook());
    ASSERT_EQ(coordinator.requestQuit(), Reply::Later);
    coordinator.setHook({});
    ASSERT_TRUE(test::spinUntil([&] { return terminations == 1; }));
    EXPECT_EQ(hook.runs, 0);
    EXPECT_TRUE(coordinator.isConfirmed());
}

TEST(QuitCoordinatorTest, ACoordinatorGoneWhileItsHookRunsNeitherEndsNorRefuses) {
    int terminations = 0;
    int refusals = 0;
    ScriptedHook hook;
    {
        QuitCoordinator coordinator({[&] { ++terminations; }, [&](const QString&, const QString&) { ++refusals; }});
        coordinator.setHook(hook.hook());
        ASSERT_EQ(coordinator.requestQuit(), Reply::Later);
        ASSERT_TRUE(test::spinUntil([&] { return hook.runs == 1; }));
    }
    hook.current.resolve(ScriptedHook::Fail);
    QCoreApplication::processEvents();
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(refusals, 0);
}

}  // namespace
}  // namespace qiv
