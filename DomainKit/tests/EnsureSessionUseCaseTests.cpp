#include "DomainKit/Account/EnsureSessionUseCase.h"
#include "DomainKit/tests/AccountFakes.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qiv {
namespace {

using namespace test;
using EnsureSessionUseCaseKind = SessionResolution::Kind;

struct Scene {
    ManualClock clock;
    ScriptedAuthRepository auth{clock};
    ScriptedAccountRepository account{clock};
    EnsureSessionUseCase ensure{auth, account};
};

TEST(EnsureSessionUseCase, StartUpCases) {
    const UserProfile stored = accountProfile("u-stored", "a@example.com");
    const UserProfile fresh = accountProfile("u-stored", "new@example.com");
    UserProfile bannedProfile = accountProfile("u-banned");
    bannedProfile.status = UserProfile::Status::Banned;

    const struct {
        const char* name;
        std::function<void(Scene&)> script;
        SessionResolution expected;
        std::vector<std::string> authCalls;
    } rows[] = {
        {"a pending recovery waits for the user",
         [](Scene& s) {
             s.auth.pending = SessionRecoveryReason::SignedInElsewhere;
             s.auth.notice = AccountDeletionNotice::NotCompleted;
         },
         SessionResolution::recovery(SessionRecoveryReason::SignedInElsewhere, AccountDeletionNotice::NotCompleted),
         {"pendingRecovery"}},
        {"no stored session: the device signs in",
         [](Scene& s) {
             s.auth.signIns = {AuthOutcome{accountProfile("u-dev"), true}};
         },
         SessionResolution::signedIn(accountProfile("u-dev"), false, true),
         {"pendingRecovery", "confirmLocalSession", "signInWithDevice"}},
        {"expired tokens on a valid device: the device signs in",
         [](Scene& s) {
             s.auth.check = LocalSessionCheck::ExpiredDeviceValid;
             s.auth.signIns = {AuthOutcome{accountProfile("u-dev"), false}};
         },
         SessionResolution::signedIn(accountProfile("u-dev"), false, true),
         {"pendingRecovery", "confirmLocalSession", "signInWithDevice"}},
        {"a usable session takes the fetched profile",
         [&](Scene& s) {
             s.auth.check = LocalSessionCheck::Usable;
             s.auth.cached = stored;
             s.account.profiles = {fresh};
         },
         SessionResolution::signedIn(fresh, false),
         {"pendingRecovery", "confirmLocalSession"}},
        {"an unreachable backend leaves the stored profile, marked stale",
         [&](Scene& s) {
             s.auth.check = LocalSessionCheck::Usable;
             s.auth.cached = stored;
             s.account.profiles = {DomainError::network()};
         },
         SessionResolution::signedIn(stored, true),
         {"pendingRecovery", "confirmLocalSession"}},
        {"a failed check with a stored profile keeps it stale",
         [&](Scene& s) {
             s.auth.check = DomainError::server(5001, "服务暂不可用");
             s.auth.cached = stored;
         },
         SessionResolution::signedIn(stored, true),
         {"pendingRecovery", "confirmLocalSession"}},
        {"nothing stored and no backend: failed",
         [](Scene& s) { s.auth.signIns = {DomainError::network()}; },
         SessionResolution::failed(DomainError::network()),
         {"pendingRecovery", "confirmLocalSession", "signInWithDevice"}},
        {"refused tokens on fetching: the device signs in",
         [&](Scene& s) {
             s.auth.check = LocalSessionCheck::Usable;
             s.auth.cached = stored;
             s.account.profiles = {DomainError::sessionExpired()};
             s.auth.signIns = {AuthOutcome{accountProfile("u-dev"), false}};
         },
         SessionResolution::signedIn(accountProfile("u-dev"), false, true),
         {"pendingRecovery", "confirmLocalSession", "signInWithDevice"}},
        {"a banned account found by the check",
         [](Scene& s) { s.auth.check = DomainError::accountBanned(); },
         SessionResolution::banned(),
         {"pendingRecovery", "confirmLocalSession"}},
        {"a profile marked banned signs nobody in",
         [&](Scene& s) {
             s.auth.check = LocalSessionCheck::Usable;
             s.account.profiles = {bannedProfile};
         },
         SessionResolution::banned(),
         {"pendingRecovery", "confirmLocalSession"}},
        {"a revoked device drops its session and enters recovery",
         [&](Scene& s) {
             s.auth.check = DomainError::deviceRevoked();
             s.auth.cached = stored;
         },
         SessionResolution::recovery(SessionRecoveryReason::DeviceRevoked, std::nullopt),
         {"pendingRecovery", "confirmLocalSession", "abandonSession"}},
        {"a device registered elsewhere enters recovery, recorded",
         [](Scene& s) { s.auth.signIns = {DomainError::deviceAlreadyRegistered()}; },
         SessionResolution::recovery(SessionRecoveryReason::DeviceAlreadyRegistered, std::nullopt),
         {"pendingRecovery", "confirmLocalSession", "signInWithDevice", "recordPendingRecovery"}},
    };
    for (const auto& row : rows) {
        Scene scene;
        row.script(scene);
        EXPECT_EQ(runTask(scene.ensure()), row.expected) << row.name;
        EXPECT_EQ(scene.auth.calls, row.authCalls) << row.name;
    }
}

TEST(EnsureSessionUseCase, UpgradeDemandKeepsTheStoredProfileAndSaysSo) {
    Scene scene;
    scene.auth.check = LocalSessionCheck::Usable;
    scene.auth.cached = accountProfile("u1");
    scene.account.profiles = {DomainError::upgradeRequired()};
    SessionResolution expected = SessionResolution::signedIn(accountProfile("u1"), true);
    expected.upgradeRequired = true;
    EXPECT_EQ(runTask(scene.ensure()), expected);

    Scene bare;
    bare.auth.signIns = {DomainError::upgradeRequired()};
    SessionResolution failed = SessionResolution::failed(DomainError::upgradeRequired());
    failed.upgradeRequired = true;
    EXPECT_EQ(runTask(bare.ensure()), failed);
}

TEST(EnsureSessionUseCase, RecoveryAfterAnEventPrefersTheRecordedReason) {
    const struct {
        SessionInvalidationReason event;
        std::optional<SessionRecoveryReason> recorded;
        std::optional<SessionRecoveryReason> expected;
    } rows[] = {
        {SessionInvalidationReason::LoggedOut, std::nullopt, SessionRecoveryReason::SignedOut},
        {SessionInvalidationReason::AccountDeleted, std::nullopt, SessionRecoveryReason::AccountDeleted},
        {SessionInvalidationReason::DeviceRevoked, std::nullopt, SessionRecoveryReason::DeviceRevoked},
        {SessionInvalidationReason::DeviceRevoked, SessionRecoveryReason::SignedInElsewhere,
         SessionRecoveryReason::SignedInElsewhere},
        {SessionInvalidationReason::LoggedOut, SessionRecoveryReason::AccountDeleted,
         SessionRecoveryReason::AccountDeleted},
        {SessionInvalidationReason::AccountBanned, std::nullopt, std::nullopt},
        {SessionInvalidationReason::SessionExpired, std::nullopt, std::nullopt},
        {SessionInvalidationReason::UpgradeRequired, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        Scene scene;
        scene.auth.pending = row.recorded;
        scene.auth.notice = AccountDeletionNotice::Unconfirmed;
        const auto resolution = runTask(scene.ensure.recoveryAfter(row.event));
        if (!row.expected) {
            EXPECT_EQ(resolution, std::nullopt);
            EXPECT_TRUE(scene.auth.calls.empty());
            continue;
        }
        ASSERT_TRUE(resolution.has_value());
        EXPECT_EQ(*resolution, SessionResolution::recovery(*row.expected, AccountDeletionNotice::Unconfirmed));
        // Recorded, so the next start stays in recovery too.
        EXPECT_EQ(scene.auth.pending, row.expected);
    }
}

TEST(EnsureSessionUseCase, AnUnwritableStoreStillGivesTheRecovery) {
    Scene scene;
    scene.auth.recordFails = true;
    const auto resolution = runTask(scene.ensure.recoveryAfter(SessionInvalidationReason::LoggedOut));
    ASSERT_TRUE(resolution.has_value());
    EXPECT_EQ(resolution->recoveryReason, SessionRecoveryReason::SignedOut);
}

// The use case goes (with the owner that held it) while one of its requests
// waits; the request then answers. Going on would reach the ports through the
// dead use case: the call ends in a cancellation and asks nothing more.
TEST(EnsureSessionUseCase, AUseCaseGoneWhileARequestWaitsAsksNothingMore) {
    const struct {
        const char* name;
        std::function<void(Scene&)> script;
        std::vector<std::string> authCalls;
        std::vector<std::string> accountCalls;
    } rows[] = {
        {"the check fails",
         [](Scene& s) {
             s.auth.checkDelay = 1s;
             s.auth.check = DomainError::deviceRevoked();
         },
         {"pendingRecovery", "confirmLocalSession"},
         {}},
        {"the check finds no session",
         [](Scene& s) {
             s.auth.checkDelay = 1s;
             s.auth.signIns = {AuthOutcome{accountProfile("u-dev"), true}};
         },
         {"pendingRecovery", "confirmLocalSession"},
         {}},
        {"the profile's tokens are refused",
         [](Scene& s) {
             s.auth.check = LocalSessionCheck::Usable;
             s.account.profileDelay = 1s;
             s.account.profiles = {DomainError::sessionExpired()};
             s.auth.signIns = {AuthOutcome{accountProfile("u-dev"), true}};
         },
         {"pendingRecovery", "confirmLocalSession"},
         {"fetchProfile"}},
        {"the device sign-in is refused",
         [](Scene& s) {
             s.auth.signInDelay = 1s;
             s.auth.signIns = {DomainError::deviceAlreadyRegistered()};
         },
         {"pendingRecovery", "confirmLocalSession", "signInWithDevice"},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        row.script(scene);
        auto ensure = std::make_unique<EnsureSessionUseCase>(scene.auth, scene.account);
        auto cancelled = std::make_shared<std::optional<bool>>();
        (void)[](QCoro::Task<SessionResolution> task, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
            try {
                (void)co_await std::move(task);
                *out = false;
            } catch (const CancelledError&) {
                *out = true;
            }
        }((*ensure)(), cancelled);
        ASSERT_EQ(scene.clock.pendingSleepers(), 1u);
        ensure.reset();
        scene.clock.advance(1s);
        ASSERT_TRUE(spinUntil([&] { return cancelled->has_value(); }));
        EXPECT_TRUE(**cancelled);
        EXPECT_EQ(scene.auth.calls, row.authCalls);
        EXPECT_EQ(scene.account.calls, row.accountCalls);
    }
}

}  // namespace
}  // namespace qiv
