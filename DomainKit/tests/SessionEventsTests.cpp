#include "DomainKit/Account/SessionEvents.h"

#include <gtest/gtest.h>

#include <thread>

namespace qiv {
namespace {

TEST(SessionEvents, EverySubscriberGetsEachReasonUntilItsSubscriptionEnds) {
    SessionEvents hub;
    std::vector<SessionInvalidationReason> first, second;
    auto a = hub.subscribe([&](SessionInvalidationReason r) { first.push_back(r); });
    auto b = hub.subscribe([&](SessionInvalidationReason r) { second.push_back(r); });
    hub.emit(SessionInvalidationReason::SessionExpired);
    b.reset();
    hub.emit(SessionInvalidationReason::AccountBanned);
    EXPECT_EQ(first,
              (std::vector{SessionInvalidationReason::SessionExpired, SessionInvalidationReason::AccountBanned}));
    EXPECT_EQ(second, (std::vector{SessionInvalidationReason::SessionExpired}));
}

TEST(SessionEvents, HandlersMayUnsubscribeWhileBeingCalledAndEmitWorksFromOtherThreads) {
    SessionEvents hub;
    int calls = 0;
    SessionEvents::Subscription self;
    self = hub.subscribe([&](SessionInvalidationReason) {
        ++calls;
        self.reset();  // delivered outside the lock: no deadlock
    });
    std::thread other([&] { hub.emit(SessionInvalidationReason::DeviceRevoked); });
    other.join();
    hub.emit(SessionInvalidationReason::DeviceRevoked);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qiv
