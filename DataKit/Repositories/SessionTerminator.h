#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/ServerTimeOffset.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/Repositories/DeviceSignIn.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/Account/SessionTermination.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// Carries out a logout or an account deletion against the backend, step by
// step. It decides nothing itself: after every step the account domain's
// decision says what follows. What must outlive a call (the termination and
// its stage, the pending deletion, the recovery reason) lives in the session
// store, which the two repositories' terminators share and nothing else.
// The client, store, hub, offset and sleeper must outlive the terminator and
// its calls; they must be the ones the client holds.
class SessionTerminator {
public:
    enum class RunResult {
        Completed,             // logged out, or the account deleted
        AwaitingConfirmation,  // the deletion's result is not confirmed yet
    };

    SessionTerminator(APIClient& client, SessionStore& store, SessionEvents& events, ServerTimeOffset& offset,
                      Sleeper& sleeper, DeviceSignIn deviceSignIn);

    // Throws the DomainError of a failed outcome after its effects were applied.
    // A resend whose device sign-in lands in another account: a logout ends
    // that account's session instead; a deletion is not sent for it. A run
    // that leaves such a session stored emits sessionExpired, so that the
    // account session follows the stored account.
    QCoro::Task<RunResult> run(SessionTerminationOperation operation);

    // Settles a deletion whose result was unknown: reports a conclusion another
    // request reached, or waits out the confirmation window (only with
    // `waitForWindow`; a cancelled wait answers awaitingConfirmation) and probes
    // with a token refresh bound to the session.
    QCoro::Task<RunResult> confirmPendingDeletion(bool waitForWindow, CancelToken token = {});

private:
    struct Context {
        SessionTerminationOperation operation{};
        std::optional<std::uint64_t> terminationId;
        std::optional<std::string> fingerprint;
        std::optional<std::string> accountId;
        bool hasResent = false;
        bool didProactiveRefresh = false;
        bool didRejectionRefresh = false;
        std::int64_t sendRetries = 0;
        // The account a resend's device sign-in landed in, when not the one asked for.
        std::optional<std::string> resentInto;
    };

    // Whether the stored session is still the one the termination is about.
    struct MarkedState {
        enum class Kind { Marked, Cleared, Replaced };
        Kind kind{};
        std::optional<StoredSession> session;  // Marked only
    };

    QCoro::Task<RunResult> runSteps(Context& context);
    // Tells the session-event hub when the run leaves stored a session that
    // its resend brought in for another account.
    void announceAccountChange(const Context& context);
    QCoro::Task<std::optional<RunResult>> execute(SessionTerminationOutcome outcome, Context& context);
    QCoro::Task<std::optional<RunResult>> attempt(Context& context);
    QCoro::Task<SessionTerminationResponse> refresh(StoredSession session);
    QCoro::Task<SessionTerminationResponse> signInForResend(Context& context);
    MarkedState markedState(Context& context);
    std::optional<SessionTermination> ownTermination(const Context& context);
    bool needsProactiveRefresh(const StoredSession& session) const;
    SessionTerminationResponse responseUnlessReplaced(SessionTerminationResponse response, Context& context);
    SessionTerminationOutcome decide(const Context& context, SessionTerminationPhase phase,
                                     const SessionTerminationResponse& response,
                                     const std::optional<SessionTerminationObservation>& observed = std::nullopt,
                                     ConfirmationTiming timing = ConfirmationTiming::WithinWindow) const;
    std::optional<std::string> effectsFingerprint(const Context& context);
    // A conclusion another request recorded, taken once: completed, or thrown.
    std::optional<RunResult> reportResolution();
    RunResult concludeConfirmation(const SessionTerminationOutcome& outcome, const SessionTermination& pending,
                                   Context& context);

    APIClient& client_;
    SessionStore& store_;
    SessionEvents& events_;
    ServerTimeOffset& offset_;
    Sleeper& sleeper_;
    DeviceSignIn deviceSignIn_;
};

}  // namespace qiv
