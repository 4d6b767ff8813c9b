#include "DomainKit/Account/SessionTermination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

using Op = SessionTerminationOperation;
using Phase = SessionTerminationPhase;
using Response = SessionTerminationResponse;
using SessionTerminationDecisionOutcome = SessionTerminationOutcome;
using Timing = ConfirmationTiming;

const Op kLogout = Op::Logout;
const Op kDelete = Op::DeleteAccount;

SessionTerminationDecisionOutcome keep(DomainError error) {
    return SessionTerminationDecisionOutcome::failed(std::move(error), SessionDisposition::keep());
}
SessionTerminationDecisionOutcome signedOut() {
    return SessionTerminationDecisionOutcome::completed(SessionRecoveryReason::SignedOut);
}
SessionTerminationDecisionOutcome deleted() {
    return SessionTerminationDecisionOutcome::completed(SessionRecoveryReason::AccountDeleted);
}
SessionTerminationDecisionOutcome banned() {
    return SessionTerminationDecisionOutcome::failed(DomainError::accountBanned(), SessionDisposition::accountBanned());
}
SessionTerminationDecisionOutcome expiredTokens() {
    return SessionTerminationDecisionOutcome::failed(DomainError::sessionExpired(),
                                                     SessionDisposition::tokensInvalid());
}

struct SessionTerminationDecisionRow {
    std::string name;
    Op operation;
    Phase phase;
    Response response;
    bool hasResent;
    SessionTerminationDecisionOutcome expected;
    std::optional<SessionTerminationObservation> observed = std::nullopt;
    Timing timing = Timing::WithinWindow;
};

void check(const std::vector<SessionTerminationDecisionRow>& rows) {
    for (const SessionTerminationDecisionRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SessionTerminationDecisionOutcome::decide(row.operation, row.phase, row.response, row.observed,
                                                            row.hasResent, row.timing)
                      .description(),
                  row.expected.description());
        EXPECT_EQ(SessionTerminationDecisionOutcome::decide(row.operation, row.phase, row.response, row.observed,
                                                            row.hasResent, row.timing),
                  row.expected);
    }
}

TEST(SessionTerminationDecision, Start) {
    const Response none = Response::noLocalSession(std::nullopt);
    check({
        {"logout, no session, nothing recorded: sign in to reach the server", kLogout, Phase::Start, none, false,
         SessionTerminationDecisionOutcome::retryAfterDeviceSignIn()},
        {"logout, no session after a resend: done locally", kLogout, Phase::Start, none, true, signedOut()},
        {"logout, no session, revoked earlier: that reason stands", kLogout, Phase::Start,
         Response::noLocalSession(SessionRecoveryReason::SignedInElsewhere), false,
         SessionTerminationDecisionOutcome::completed(SessionRecoveryReason::SignedInElsewhere)},
        {"delete, no session, account deleted earlier", kDelete, Phase::Start,
         Response::noLocalSession(SessionRecoveryReason::AccountDeleted), false, deleted()},
        {"delete, no session, device revoked earlier", kDelete, Phase::Start,
         Response::noLocalSession(SessionRecoveryReason::RemovedFromAccount), false,
         keep(DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::RemovedFromAccount))},
        {"delete, no session, nothing recorded", kDelete, Phase::Start, none, false,
         SessionTerminationDecisionOutcome::retryAfterDeviceSignIn()},
        {"delete, no session after a resend", kDelete, Phase::Start, none, true,
         keep(DomainError::accountDeletionNotCompleted())},
        {"delete while its deletion waits for confirmation", kDelete, Phase::Start, Response::deletionPending(), false,
         SessionTerminationDecisionOutcome::awaitingConfirmation()},
        {"logout while a deletion waits for confirmation", kLogout, Phase::Start, Response::deletionPending(), false,
         keep(DomainError::accountDeletionPending())},
        {"logout while another runs", kLogout, Phase::Start, Response::terminationInProgress(), false,
         keep(DomainError::sessionChanged())},
        {"delete while another runs", kDelete, Phase::Start, Response::terminationInProgress(), false,
         keep(DomainError::sessionChanged())},
        {"logout, session replaced", kLogout, Phase::Start, Response::sessionReplaced(), true,
         keep(DomainError::sessionChanged())},
        {"delete, session replaced", kDelete, Phase::Start, Response::sessionReplaced(), false,
         keep(DomainError::sessionChanged())},
    });
}

TEST(SessionTerminationDecision, Refresh) {
    check({
        {"logout, refreshed", kLogout, Phase::Refresh, Response::success(), false,
         SessionTerminationDecisionOutcome::proceed()},
        {"delete, refreshed after a resend", kDelete, Phase::Refresh, Response::success(), true,
         SessionTerminationDecisionOutcome::proceed()},
        {"logout, refresh refused", kLogout, Phase::Refresh, Response::tokenRejected(), false,
         SessionTerminationDecisionOutcome::retryAfterDeviceSignIn()},
        {"delete, refresh refused after a resend", kDelete, Phase::Refresh, Response::tokenRejected(), true,
         expiredTokens()},
        {"logout, refresh not sent", kLogout, Phase::Refresh, Response::notSent(DomainError::network()), false,
         keep(DomainError::network())},
        {"delete, refresh rejected", kDelete, Phase::Refresh, Response::rejected(DomainError::server(5000, "x")), false,
         keep(DomainError::server(5000, "x"))},
        {"delete, refresh lost", kDelete, Phase::Refresh, Response::outcomeUnknown(), false,
         keep(DomainError::network())},
        {"logout, revoked during refresh", kLogout, Phase::Refresh,
         Response::deviceRevoked(DeviceRevocationReason::Kicked), false,
         SessionTerminationDecisionOutcome::completed(SessionRecoveryReason::RemovedFromAccount)},
        {"delete, revoked for deletion during refresh", kDelete, Phase::Refresh,
         Response::deviceRevoked(DeviceRevocationReason::Deleted), false, deleted()},
        {"delete, revoked otherwise during refresh", kDelete, Phase::Refresh,
         Response::deviceRevoked(DeviceRevocationReason::OverLimit), false,
         SessionTerminationDecisionOutcome::failed(
             DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::SignedInElsewhere),
             SessionDisposition::deviceRevoked(DeviceRevocationReason::OverLimit))},
        {"logout, banned", kLogout, Phase::Refresh, Response::accountBanned(), false, banned()},
        {"delete, session replaced", kDelete, Phase::Refresh, Response::sessionReplaced(), false,
         keep(DomainError::sessionChanged())},
    });
}

TEST(SessionTerminationDecision, Request) {
    const auto revokedFor = [](DeviceRevocationReason reason) {
        return std::optional(SessionTerminationObservation::deviceRevoked(reason));
    };
    check({
        {"logout done", kLogout, Phase::Request, Response::success(), false, signedOut()},
        {"delete done", kDelete, Phase::Request, Response::success(), true, deleted()},
        {"logout, result lost: try again later", kLogout, Phase::Request, Response::outcomeUnknown(), false,
         keep(DomainError::network())},
        {"delete, result lost: pending", kDelete, Phase::Request, Response::outcomeUnknown(), false,
         SessionTerminationDecisionOutcome::awaitingConfirmation()},
        {"delete, result lost but another request saw the deletion", kDelete, Phase::Request,
         Response::outcomeUnknown(), false, deleted(), revokedFor(DeviceRevocationReason::Deleted)},
        {"delete, result lost but another request saw a ban", kDelete, Phase::Request, Response::outcomeUnknown(),
         false, banned(), SessionTerminationObservation::accountBanned()},
        {"logout, refused token but another request saw the logout", kLogout, Phase::Request, Response::tokenRejected(),
         false, signedOut(), revokedFor(DeviceRevocationReason::Logout)},
        {"delete done despite an observation", kDelete, Phase::Request, Response::success(), false, deleted(),
         revokedFor(DeviceRevocationReason::Kicked)},
        {"logout, tokens refused: one device sign-in", kLogout, Phase::Request, Response::tokenRejected(), false,
         SessionTerminationDecisionOutcome::retryAfterDeviceSignIn()},
        {"logout, tokens refused after the resend", kLogout, Phase::Request, Response::tokenRejected(), true,
         expiredTokens()},
        {"delete, tokens refused", kDelete, Phase::Request, Response::tokenRejected(), false,
         SessionTerminationDecisionOutcome::retryAfterDeviceSignIn()},
        {"logout, e-mail required", kLogout, Phase::Request, Response::emailRequired(), false,
         keep(DomainError::emailRequiredForLogout())},
        {"logout, revoked for the logout", kLogout, Phase::Request,
         Response::deviceRevoked(DeviceRevocationReason::Logout), false, signedOut()},
        {"delete, revoked for deletion", kDelete, Phase::Request,
         Response::deviceRevoked(DeviceRevocationReason::Deleted), false, deleted()},
        {"delete, revoked for rebinding", kDelete, Phase::Request,
         Response::deviceRevoked(DeviceRevocationReason::Rebind), false,
         SessionTerminationDecisionOutcome::failed(
             DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::ReboundToOtherAccount),
             SessionDisposition::deviceRevoked(DeviceRevocationReason::Rebind))},
        {"delete, banned", kDelete, Phase::Request, Response::accountBanned(), false, banned()},
        {"delete, rejected", kDelete, Phase::Request, Response::rejected(DomainError::rateLimited(3)), false,
         keep(DomainError::rateLimited(3))},
        {"logout, never sent", kLogout, Phase::Request, Response::notSent(DomainError::sessionChanged()), false,
         keep(DomainError::sessionChanged())},
        {"delete, session replaced while out", kDelete, Phase::Request, Response::sessionReplaced(), false,
         keep(DomainError::sessionChanged()), revokedFor(DeviceRevocationReason::Kicked)},
    });
}

TEST(SessionTerminationDecision, DeviceSignInBeforeAResend) {
    check({
        {"logout, signed in", kLogout, Phase::DeviceSignIn, Response::success(), true,
         SessionTerminationDecisionOutcome::proceed()},
        {"delete, signed in", kDelete, Phase::DeviceSignIn, Response::success(), true,
         SessionTerminationDecisionOutcome::proceed()},
        {"logout, another account: this device is signed out all the same", kLogout, Phase::DeviceSignIn,
         Response::accountChanged(), true, SessionTerminationDecisionOutcome::proceed()},
        {"delete, another account: never deleted in its place", kDelete, Phase::DeviceSignIn,
         Response::accountChanged(), true, keep(DomainError::accountDeletionNotCompleted())},
        {"sign-in lost", kLogout, Phase::DeviceSignIn, Response::outcomeUnknown(), true, keep(DomainError::network())},
        {"sign-in overtaken", kDelete, Phase::DeviceSignIn, Response::sessionReplaced(), true,
         keep(DomainError::sessionChanged())},
        {"device refused", kLogout, Phase::DeviceSignIn, Response::rejected(DomainError::deviceAlreadyRegistered()),
         true, keep(DomainError::deviceAlreadyRegistered())},
    });
}

TEST(SessionTerminationDecision, Confirmation) {
    const Timing within = Timing::WithinWindow, after = Timing::AfterWindow, expired = Timing::Expired;
    const SessionTerminationDecisionOutcome awaiting = SessionTerminationDecisionOutcome::awaitingConfirmation();
    const SessionTerminationDecisionOutcome unconfirmed = keep(DomainError::accountDeletionUnconfirmed());
    const SessionTerminationDecisionOutcome notCompleted = keep(DomainError::accountDeletionNotCompleted());
    std::vector<SessionTerminationDecisionRow> rows = {
        {"still answers within the window",
         kDelete,
         Phase::Confirmation,
         Response::success(),
         false,
         awaiting,
         {},
         within},
        {"still answers after the window",
         kDelete,
         Phase::Confirmation,
         Response::success(),
         false,
         notCompleted,
         {},
         after},
        {"still answers when expired",
         kDelete,
         Phase::Confirmation,
         Response::success(),
         false,
         notCompleted,
         {},
         expired},
        {"revoked for deletion",
         kDelete,
         Phase::Confirmation,
         Response::deviceRevoked(DeviceRevocationReason::Deleted),
         false,
         deleted(),
         {},
         within},
        {"banned", kDelete, Phase::Confirmation, Response::accountBanned(), false, banned(), {}, after},
        {"refused token after the window says nothing",
         kDelete,
         Phase::Confirmation,
         Response::tokenRejected(),
         false,
         awaiting,
         {},
         after},
        {"refused token when expired",
         kDelete,
         Phase::Confirmation,
         Response::tokenRejected(),
         false,
         unconfirmed,
         {},
         expired},
        {"probe lost", kDelete, Phase::Confirmation, Response::outcomeUnknown(), false, awaiting, {}, after},
        {"probe lost when expired",
         kDelete,
         Phase::Confirmation,
         Response::outcomeUnknown(),
         false,
         unconfirmed,
         {},
         expired},
        {"no session, deletion recorded",
         kDelete,
         Phase::Confirmation,
         Response::noLocalSession(SessionRecoveryReason::AccountDeleted),
         false,
         deleted(),
         {},
         within},
        {"session replaced", kDelete, Phase::Confirmation, Response::sessionReplaced(), false, unconfirmed, {}, within},
    };
    check(rows);
}

// A refused token (a bad signature, a stale timestamp) never concludes that
// an account was deleted, in any phase or timing; and a confirmation never
// asks to go on or to sign in again.
TEST(SessionTerminationDecision, NoPhaseThrowsAndConfirmationNeverGoesOn) {
    const std::vector<Response> responses = {
        Response::deviceRevoked(DeviceRevocationReason::Admin),
        Response::rejected(DomainError::server(2005, "签名无效")),
        Response::notSent(DomainError::network()),
        Response::noLocalSession(std::nullopt),
        Response::noLocalSession(SessionRecoveryReason::SignedOut),
        Response::success(),
        Response::accountChanged(),
        Response::accountBanned(),
        Response::tokenRejected(),
        Response::emailRequired(),
        Response::outcomeUnknown(),
        Response::deletionPending(),
        Response::terminationInProgress(),
        Response::sessionReplaced(),
    };
    for (const Op op : {kLogout, kDelete}) {
        for (const Phase phase :
             {Phase::Start, Phase::Refresh, Phase::Request, Phase::DeviceSignIn, Phase::Confirmation}) {
            for (const Response& response : responses) {
                for (const bool resent : {false, true}) {
                    for (const Timing timing : {Timing::WithinWindow, Timing::AfterWindow, Timing::Expired}) {
                        SCOPED_TRACE(std::to_string(static_cast<int>(op)) + "/" +
                                     std::to_string(static_cast<int>(phase)) + "/" +
                                     std::to_string(static_cast<int>(response.kind())));
                        SessionTerminationDecisionOutcome outcome = SessionTerminationDecisionOutcome::proceed();
                        EXPECT_NO_THROW(outcome = SessionTerminationDecisionOutcome::decide(
                                            op, phase, response, std::nullopt, resent, timing));
                        if (response.kind() == Response::Kind::TokenRejected) {
                            EXPECT_NE(outcome, deleted());
                        }
                        if (phase == Phase::Confirmation) {
                            EXPECT_NE(outcome.kind(), SessionTerminationDecisionOutcome::Kind::Proceed);
                            EXPECT_NE(outcome.kind(), SessionTerminationDecisionOutcome::Kind::RetryAfterDeviceSignIn);
                        }
                        if (resent)
                            EXPECT_NE(outcome.kind(), SessionTerminationDecisionOutcome::Kind::RetryAfterDeviceSignIn);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qiv
