#pragma once

// Scripted account ports: each records its calls in order and answers from
// what the test set; a delay is a sleep on the test's ManualClock, so a test
// can hold an operation at a suspension point.

#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Config/ConfigRepository.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/VPNController.h"
#include "TestSupport/ManualClock.h"

#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qiv::test {

using namespace std::chrono_literals;

template <class T>
using Answer = std::variant<T, DomainError>;

template <class T>
T answerOrThrow(const Answer<T>& answer) {
    if (const auto* error = std::get_if<DomainError>(&answer)) throw *error;
    return std::get<T>(answer);
}

inline UserProfile accountProfile(std::string uid, std::optional<std::string> email = std::nullopt) {
    UserProfile profile;
    profile.uid = std::move(uid);
    profile.displayId = "QV-" + profile.uid;
    profile.emailBound = email.has_value();
    profile.email = std::move(email);
    return profile;
}

inline QCoro::Task<void> pause(ManualClock* clock, Nanoseconds delay) {
    if (delay > Nanoseconds::zero()) co_await clock->sleep(delay);
}

class ScriptedAuthRepository final : public AuthRepository {
public:
    explicit ScriptedAuthRepository(ManualClock& clock) : clock_(&clock) {}

    std::vector<std::string> calls;
    std::deque<Answer<AuthOutcome>> signIns;  // one per device sign-in; empty: a logic error
    Nanoseconds signInDelay{0};
    std::optional<DomainError> rotateError;
    Answer<UserProfile> loginAnswer = accountProfile("u-mail", "a@example.com");
    std::vector<std::pair<std::string, std::string>> logins;
    std::optional<DomainError> resetRequestError;
    Nanoseconds resetRequestDelay{0};
    std::vector<std::string> resetRequests;
    Answer<UserProfile> resetAnswer = accountProfile("u-reset", "a@example.com");
    std::vector<std::vector<std::string>> resetConfirmations;
    std::optional<DomainError> logoutError;
    Answer<LocalSessionCheck> check = LocalSessionCheck::None;
    std::optional<SessionRecoveryReason> pending;
    std::optional<AccountDeletionNotice> notice;
    std::optional<UserProfile> cached;
    bool recordFails = false;
    Nanoseconds checkDelay{0};

    QCoro::Task<AuthOutcome> signInWithDevice(CancelToken token) override {
        calls.push_back("signInWithDevice");
        co_await pause(clock_, signInDelay);
        token.throwIfCancelled();
        if (signIns.empty()) throw std::logic_error("no scripted device sign-in");
        Answer<AuthOutcome> answer = signIns.front();
        signIns.pop_front();
        AuthOutcome outcome = answerOrThrow(answer);
        pending.reset();
        cached = outcome.profile;
        co_return outcome;
    }
    QCoro::Task<void> rotateDeviceIdentity() override {
        calls.push_back("rotateDeviceIdentity");
        if (rotateError) throw *rotateError;
        co_return;
    }
    QCoro::Task<UserProfile> loginWithEmail(std::string email, std::string password, CancelToken) override {
        calls.push_back("loginWithEmail");
        logins.emplace_back(email, password);
        co_return answerOrThrow(loginAnswer);
    }
    QCoro::Task<void> requestPasswordReset(std::string email, CancelToken) override {
        calls.push_back("requestPasswordReset");
        resetRequests.push_back(email);
        co_await pause(clock_, resetRequestDelay);
        if (resetRequestError) throw *resetRequestError;
        co_return;
    }
    QCoro::Task<UserProfile> confirmPasswordReset(std::string email, std::string code, std::string newPassword,
                                                  CancelToken) override {
        calls.push_back("confirmPasswordReset");
        resetConfirmations.push_back({email, code, newPassword});
        co_return answerOrThrow(resetAnswer);
    }
    QCoro::Task<void> logout() override {
        calls.push_back("logout");
        if (logoutError) throw *logoutError;
        co_return;
    }
    QCoro::Task<LocalSessionCheck> confirmLocalSession(CancelToken) override {
        calls.push_back("confirmLocalSession");
        co_await pause(clock_, checkDelay);
        co_return answerOrThrow(check);
    }
    QCoro::Task<bool> hasSession() override { co_return cached.has_value(); }
    QCoro::Task<std::optional<SessionRecoveryReason>> pendingRecovery() override {
        calls.push_back("pendingRecovery");
        std::optional<SessionRecoveryReason> copy = pending;
        co_return copy;
    }
    QCoro::Task<SessionRecoveryReason> recordPendingRecovery(SessionRecoveryReason reason) override {
        calls.push_back("recordPendingRecovery");
        if (recordFails) throw DomainError::deviceIdentityUnavailable();
        if (!pending) pending = reason;
        SessionRecoveryReason now = *pending;
        co_return now;
    }
    QCoro::Task<SessionRecoveryReason> abandonSession(SessionRecoveryReason reason) override {
        calls.push_back("abandonSession");
        if (!pending) pending = reason;
        cached.reset();
        SessionRecoveryReason now = *pending;
        co_return now;
    }
    QCoro::Task<std::optional<std::string>> lastKnownAccountId() override { co_return std::nullopt; }
    QCoro::Task<bool> hasEverSignedIn() override { co_return true; }
    QCoro::Task<std::optional<AccountDeletionNotice>> pendingRecoveryNotice() override {
        std::optional<AccountDeletionNotice> copy = pending ? notice : std::optional<AccountDeletionNotice>{};
        co_return copy;
    }
    QCoro::Task<std::optional<UserProfile>> currentUserCached() override {
        std::optional<UserProfile> copy = cached;
        co_return copy;
    }

private:
    ManualClock* clock_;
};

class ScriptedAccountRepository final : public AccountRepository {
public:
    explicit ScriptedAccountRepository(ManualClock& clock) : clock_(&clock) {}

    std::vector<std::string> calls;
    std::deque<Answer<UserProfile>> profiles;  // one per fetch; the last one repeats
    Nanoseconds profileDelay{0};
    Answer<DeviceList> devices = DeviceList{};
    // Per list request, front first; when empty: `devices`, at once.
    std::deque<Answer<DeviceList>> deviceAnswers;
    std::deque<Nanoseconds> deviceDelays;
    Nanoseconds kickDelay{0};
    Nanoseconds bindDelay{0};
    Nanoseconds changePasswordDelay{0};
    std::deque<Nanoseconds> confirmationDelays;  // per confirmation, front first
    std::vector<std::string> kicked;
    std::optional<DomainError> kickError;
    Answer<UserProfile> bindAnswer = accountProfile("u1", "bound@example.com");
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> binds;
    std::vector<std::string> codeRequests;
    std::vector<std::pair<std::string, std::string>> passwordChanges;
    std::optional<DomainError> changePasswordError;
    Answer<AccountDeletionStatus> deletion = AccountDeletionStatus::Deleted;
    std::deque<Answer<AccountDeletionStatus>> confirmations;
    bool pendingDeletion = false;
    std::optional<AccountDeletionNotice> deletionNotice;

    QCoro::Task<UserProfile> fetchProfile(CancelToken token) override {
        calls.push_back("fetchProfile");
        co_await pause(clock_, profileDelay);
        token.throwIfCancelled();
        if (profiles.empty()) throw std::logic_error("no scripted profile");
        Answer<UserProfile> answer = profiles.front();
        if (profiles.size() > 1) profiles.pop_front();
        co_return answerOrThrow(answer);
    }
    QCoro::Task<DeviceList> listDevices(CancelToken) override {
        calls.push_back("listDevices");
        // The answer is taken when asked, given when the delay has passed.
        Answer<DeviceList> answer = devices;
        if (!deviceAnswers.empty()) {
            answer = deviceAnswers.front();
            deviceAnswers.pop_front();
        }
        Nanoseconds delay{0};
        if (!deviceDelays.empty()) {
            delay = deviceDelays.front();
            deviceDelays.pop_front();
        }
        co_await pause(clock_, delay);
        co_return answerOrThrow(answer);
    }
    QCoro::Task<void> kickDevice(std::string deviceId, CancelToken) override {
        calls.push_back("kickDevice");
        kicked.push_back(deviceId);
        co_await pause(clock_, kickDelay);
        if (kickError) throw *kickError;
    }
    QCoro::Task<UserProfile> bindEmail(std::string email, std::string password, std::optional<std::string> code,
                                       CancelToken) override {
        calls.push_back("bindEmail");
        binds.emplace_back(email, password, code);
        co_await pause(clock_, bindDelay);
        co_return answerOrThrow(bindAnswer);
    }
    QCoro::Task<void> sendEmailBindCode(std::string email, CancelToken) override {
        calls.push_back("sendEmailBindCode");
        codeRequests.push_back(email);
        co_return;
    }
    QCoro::Task<void> changePassword(std::string oldPassword, std::string newPassword, CancelToken) override {
        calls.push_back("changePassword");
        passwordChanges.emplace_back(oldPassword, newPassword);
        co_await pause(clock_, changePasswordDelay);
        if (changePasswordError) throw *changePasswordError;
    }
    QCoro::Task<AccountDeletionStatus> deleteAccount() override {
        calls.push_back("deleteAccount");
        const AccountDeletionStatus status = answerOrThrow(deletion);
        pendingDeletion = status == AccountDeletionStatus::AwaitingConfirmation;
        co_return status;
    }
    QCoro::Task<AccountDeletionStatus> confirmPendingDeletion(CancelToken) override {
        calls.push_back("confirmPendingDeletion");
        if (confirmations.empty()) throw std::logic_error("no scripted confirmation");
        Answer<AccountDeletionStatus> answer = confirmations.front();
        confirmations.pop_front();
        Nanoseconds delay{0};
        if (!confirmationDelays.empty()) {
            delay = confirmationDelays.front();
            confirmationDelays.pop_front();
        }
        co_await pause(clock_, delay);
        const AccountDeletionStatus status = answerOrThrow(answer);
        pendingDeletion = status == AccountDeletionStatus::AwaitingConfirmation;
        co_return status;
    }
    QCoro::Task<bool> hasPendingDeletion() override { co_return pendingDeletion; }
    QCoro::Task<std::optional<AccountDeletionNotice>> takeDeletionNotice() override {
        std::optional<AccountDeletionNotice> taken = deletionNotice;
        deletionNotice.reset();
        co_return taken;
    }
    QCoro::Task<std::optional<std::string>> currentAccountId() override { co_return std::nullopt; }

private:
    ManualClock* clock_;
};

class ScriptedConfigRepository final : public ConfigRepository {
public:
    AppConfig held = AppConfig::defaults();
    std::optional<AppConfig> fetched;  // none: the refresh fails with network
    int refreshes = 0;
    int reads = 0;
    // A refresh waits this long on `clock` before it answers.
    ManualClock* clock = nullptr;
    Nanoseconds refreshDelay{0};

    QCoro::Task<AppConfig> current() override {
        ++reads;
        AppConfig copy = held;
        co_return copy;
    }
    QCoro::Task<AppConfig> refresh(CancelToken) override {
        ++refreshes;
        if (clock) co_await pause(clock, refreshDelay);
        if (!fetched) throw DomainError::network();
        held = *fetched;
        AppConfig copy = held;
        co_return copy;
    }
};

// Flushing takes `flushDelay` on the manual clock.
class ScriptedTelemetry final : public TelemetryRepository {
public:
    explicit ScriptedTelemetry(ManualClock& clock) : clock_(&clock) {}

    Nanoseconds flushDelay{0};
    int flushes = 0;
    int finishedFlushes = 0;
    std::vector<TelemetryEvent> tracked;

    QCoro::Task<void> track(TelemetryEvent event) override {
        tracked.push_back(std::move(event));
        co_return;
    }
    QCoro::Task<void> flush() override {
        ++flushes;
        co_await pause(clock_, flushDelay);
        ++finishedFlushes;
    }

private:
    ManualClock* clock_;
};

// The tunnel: running until it is disconnected; `staysUp` keeps it reported
// up after a disconnect (a tunnel that cannot be confirmed down).
class ScriptedVPNController final : public VPNController {
public:
    explicit ScriptedVPNController(ManualClock& clock) : clock_(&clock) {}

    VPNStatus status = VPNStatus::disconnected();
    bool staysUp = false;
    Nanoseconds disconnectDelay{0};
    std::vector<std::string> calls;
    AsyncStream<VPNStatus> stream;

    QCoro::Task<void> connect(TunnelProfile, CancelToken) override { throw std::logic_error("unused"); }
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<void> requestPermission(CancelToken) override { co_return; }
    QCoro::Task<void> disconnect() override {
        calls.push_back("disconnect");
        co_await pause(clock_, disconnectDelay);
        if (!staysUp) status = VPNStatus::disconnected();
    }
    QCoro::Task<void> disconnectAndRemoveConfiguration() override {
        calls.push_back("disconnectAndRemoveConfiguration");
        co_await pause(clock_, disconnectDelay);
        if (!staysUp) status = VPNStatus::disconnected();
    }
    QCoro::Task<bool> updateActiveProfile(TunnelProfile, std::int64_t) override { co_return false; }
    QCoro::Task<std::optional<ActiveTunnelSummary>> activeTunnelSummary() override { co_return std::nullopt; }
    QCoro::Task<std::optional<TunnelDisconnectReason>> lastDisconnectReason() override { co_return std::nullopt; }
    QCoro::Task<VPNStatus> currentStatus() override {
        calls.push_back("currentStatus");
        VPNStatus copy = status;
        co_return copy;
    }
    AsyncStream<VPNStatus> statusStream() override { return stream; }

private:
    ManualClock* clock_;
};

}  // namespace qiv::test
