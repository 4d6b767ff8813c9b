#include "VPNFeature/Model/DecisionSlot.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qiv {
namespace {

using test::runTask;
using test::spinUntil;

QCoro::Task<void> waitInto(OneShot<bool>::Awaiter awaiter, std::shared_ptr<std::optional<bool>> answer) {
    *answer = co_await awaiter;
}

TEST(DecisionSlot, FirstAnswerCountsBeforeTheWait) {
    DecisionSlot slot;
    EXPECT_TRUE(slot.resolve(true));
    EXPECT_FALSE(slot.resolve(false));
    EXPECT_TRUE(runTask([&]() -> QCoro::Task<bool> { co_return co_await slot.wait(); }()));

    DecisionSlot declined;
    declined.resolve(false);
    EXPECT_FALSE(runTask([&]() -> QCoro::Task<bool> { co_return co_await declined.wait(); }()));
}

TEST(DecisionSlot, ResolvedWhileWaiting) {
    DecisionSlot slot;
    auto answer = std::make_shared<std::optional<bool>>();
    (void)waitInto(slot.wait(), answer);
    EXPECT_FALSE(answer->has_value());
    slot.resolve(true);
    slot.resolve(false);
    ASSERT_TRUE(spinUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(*answer, true);
}

TEST(DecisionSlot, CancelledWaiterAnswersNo) {
    DecisionSlot slot;
    CancelSource cancel;
    auto answer = std::make_shared<std::optional<bool>>();
    (void)waitInto(slot.wait(cancel.token()), answer);
    cancel.cancel();
    ASSERT_TRUE(spinUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(*answer, false);
    // The first answer was that no: a later yes changes nothing.
    EXPECT_FALSE(slot.resolve(true));

    CancelSource already;
    already.cancel();
    DecisionSlot other;
    EXPECT_FALSE(runTask([&]() -> QCoro::Task<bool> { co_return co_await other.wait(already.token()); }()));
}

TEST(DecisionSlot, DroppedUnansweredAnswersNo) {
    auto slot = std::make_shared<DecisionSlot>();
    auto answer = std::make_shared<std::optional<bool>>();
    (void)waitInto(slot->wait(), answer);
    slot.reset();
    ASSERT_TRUE(spinUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(*answer, false);
}

}  // namespace
}  // namespace qiv
