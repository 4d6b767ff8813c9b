#include "DataKit/Repositories/SessionTerminator.h"

#include "CoreKit/Log.h"
#include "DataKit/API/Endpoints/AccountEndpoints.h"
#include "DataKit/API/Endpoints/AuthEndpoints.h"
#include "DataKit/Stores/PendingDeletionTimeline.h"
#include "DataKit/Stores/SessionTerminationEffects.h"

#include <cmath>
#include <exception>

namespace qiv {
namespace {

using Phase = SessionTerminationPhase;
using Response = SessionTerminationResponse;

// Codes the one rejection refresh answers: the access token may be renewed.
bool isRenewableRejection(std::int64_t code) {
    return code == 2000 || code == 2001 || code == 2002;
}

template <class T>
Response responseFor(const APIClient::BoundResult<T>& result) {
    using Kind = typename APIClient::BoundResult<T>::Kind;
    switch (result.kind) {
        case Kind::Value: return Response::success();
        case Kind::ServerError:
            switch (result.code) {
                case 2000:
                case 2001:
                case 2002:
                case 2003:
                case 2005: return Response::tokenRejected();
                case 2008: {
                    const auto reason = result.reason ? fromWire<DeviceRevocationReason>(*result.reason) : std::nullopt;
                    return Response::deviceRevoked(reason.value_or(DeviceRevocationReason::Unknown));
                }
                case 2009: return Response::accountBanned();
                case 3010: return Response::emailRequired();
                default: return Response::rejected(result.error.value_or(DomainError::server(result.code, {})));
            }
        case Kind::NotSent: return Response::notSent(result.error.value_or(DomainError::network()));
        case Kind::Unknown: return Response::outcomeUnknown();
    }
    return Response::outcomeUnknown();
}

double serverSeconds(const ServerTimeOffset& offset) {
    return static_cast<double>(offset.correctedNowMs()) / 1e3;
}

}  // namespace

SessionTerminator::SessionTerminator(APIClient& client, SessionStore& store, SessionEvents& events,
                                     ServerTimeOffset& offset, Sleeper& sleeper, DeviceSignIn deviceSignIn)
    : client_(client),
      store_(store),
      events_(events),
      offset_(offset),
      sleeper_(sleeper),
      deviceSignIn_(std::move(deviceSignIn)) {}

SessionTerminationOutcome SessionTerminator::decide(const Context& context, SessionTerminationPhase phase,
                                                    const SessionTerminationResponse& response,
                                                    const std::optional<SessionTerminationObservation>& observed,
                                                    ConfirmationTiming timing) const {
    return SessionTerminationOutcome::decide(context.operation, phase, response, observed, context.hasResent, timing);
}

QCoro::Task<SessionTerminator::RunResult> SessionTerminator::run(SessionTerminationOperation operation) {
    Context context;
    context.operation = operation;
    context.accountId = store_.lastKnownAccountId();
    std::optional<RunResult> result;
    std::exception_ptr failure;
    try {
        result = co_await runSteps(context);
    } catch (...) {
        failure = std::current_exception();
    }
    announceAccountChange(context);
    if (failure) std::rethrow_exception(failure);
    co_return *result;
}

void SessionTerminator::announceAccountChange(const Context& context) {
    if (!context.resentInto) return;
    const auto stored = store_.current();
    if (!stored || stored->accountId() != context.resentInto) return;
    // The resend's sign-in stored another account's session and this run left
    // it there: whoever shows the account reads the stored session again.
    qCInfo(Log::auth()).noquote() << QStringLiteral("终止流程重新登录后已是其他账号，会话已换");
    events_.emit(SessionInvalidationReason::SessionExpired);
}

QCoro::Task<SessionTerminator::RunResult> SessionTerminator::runSteps(Context& context) {
    const SessionTerminationOperation operation = context.operation;

    // A second call for a session that is already being ended leaves the first alone.
    if (const auto active = store_.termination()) {
        const auto stored = store_.current();
        if (stored && SessionStore::fingerprint(stored->accessToken) == active->fingerprint) {
            const Response response =
                store_.hasPendingDeletion() ? Response::deletionPending() : Response::terminationInProgress();
            if (auto result = co_await execute(decide(context, Phase::Start, response), context)) co_return *result;
        }
    }

    if (const auto begun = store_.beginTermination(operation)) {
        context.terminationId = begun->id;
        context.fingerprint = begun->fingerprint;
        if (begun->accountId) context.accountId = begun->accountId;
    } else {
        const Response response = Response::noLocalSession(store_.pendingRecovery());
        if (auto result = co_await execute(decide(context, Phase::Start, response), context)) co_return *result;
    }

    for (;;) {
        if (auto result = co_await attempt(context)) co_return *result;
    }
}

QCoro::Task<std::optional<SessionTerminator::RunResult>> SessionTerminator::attempt(Context& context) {
    MarkedState state = markedState(context);
    if (state.kind == MarkedState::Kind::Replaced) {
        co_return co_await execute(decide(context, Phase::Start, Response::sessionReplaced()), context);
    }
    if (state.kind == MarkedState::Kind::Cleared) {
        co_return co_await execute(decide(context, Phase::Start, Response::noLocalSession(store_.pendingRecovery())),
                                   context);
    }
    StoredSession session = *state.session;

    if (!context.didProactiveRefresh && needsProactiveRefresh(session)) {
        context.didProactiveRefresh = true;
        Response response = co_await refresh(session);
        response = responseUnlessReplaced(std::move(response), context);
        if (auto result = co_await execute(decide(context, Phase::Refresh, response), context)) co_return result;
        state = markedState(context);
        if (state.kind != MarkedState::Kind::Marked) co_return std::nullopt;
        session = *state.session;
    }

    if (context.terminationId) store_.markTerminationRequestInFlight(*context.terminationId);
    const auto endpoint = context.operation == SessionTerminationOperation::Logout ? APIEndpoints::logout()
                                                                                   : APIEndpoints::deleteAccount();
    const APIClient::BoundResult<EmptyData> result = co_await client_.sendBound(endpoint, session);

    // The observation is read before the stage is reset, which clears it.
    std::optional<SessionTerminationObservation> observed;
    if (const auto own = ownTermination(context)) observed = own->observed;
    if (context.terminationId) store_.markTerminationPreparing(*context.terminationId);

    using Kind = APIClient::BoundResult<EmptyData>::Kind;
    if (result.kind == Kind::ServerError && isRenewableRejection(result.code) && !context.didRejectionRefresh) {
        context.didRejectionRefresh = true;
        state = markedState(context);
        if (state.kind != MarkedState::Kind::Marked) co_return std::nullopt;
        Response response = co_await refresh(*state.session);
        response = responseUnlessReplaced(std::move(response), context);
        co_return co_await execute(decide(context, Phase::Refresh, response), context);
    }
    // Nothing reached the server: the stored tokens changed under the send.
    if (result.kind == Kind::NotSent && result.error && result.error->kind() == DomainError::Kind::SessionChanged &&
        context.sendRetries <= 2) {
        ++context.sendRetries;
        co_return std::nullopt;
    }
    const Response response = responseUnlessReplaced(responseFor(result), context);
    co_return co_await execute(decide(context, Phase::Request, response, observed), context);
}

QCoro::Task<std::optional<SessionTerminator::RunResult>> SessionTerminator::execute(SessionTerminationOutcome outcome,
                                                                                    Context& context) {
    const SessionTerminationEffects effects{store_, events_};
    switch (outcome.kind()) {
        case SessionTerminationOutcome::Kind::Completed:
            effects.complete(*outcome.recoveryReason(), effectsFingerprint(context), context.terminationId);
            co_return RunResult::Completed;
        case SessionTerminationOutcome::Kind::Failed:
            effects.fail(*outcome.session(), effectsFingerprint(context), context.terminationId, std::nullopt);
            throw *outcome.error();
        case SessionTerminationOutcome::Kind::Proceed: co_return std::nullopt;
        case SessionTerminationOutcome::Kind::RetryAfterDeviceSignIn: {
            const Response response = co_await signInForResend(context);
            co_return co_await execute(decide(context, Phase::DeviceSignIn, response), context);
        }
        case SessionTerminationOutcome::Kind::AwaitingConfirmation:
            if (context.terminationId) {
                store_.markTerminationAwaitingConfirmation(*context.terminationId, offset_.correctedNow());
            }
            co_return RunResult::AwaitingConfirmation;
    }
    co_return std::nullopt;
}

QCoro::Task<SessionTerminationResponse> SessionTerminator::refresh(StoredSession session) {
    const std::string fingerprint = SessionStore::fingerprint(session.accessToken);
    const auto result = co_await client_.sendBound(
        APIEndpoints::refresh(RefreshRequestDTO{session.refreshToken}, false, fingerprint), session);
    if (result.kind == APIClient::BoundResult<TokenPairDTO>::Kind::Value && result.value) {
        // Also moves the termination to the new token when it had the old one.
        (void)store_.updateTokens(*result.value, fingerprint);
        co_return Response::success();
    }
    co_return responseFor(result);
}

QCoro::Task<SessionTerminationResponse> SessionTerminator::signInForResend(Context& context) {
    Response response = Response::success();
    try {
        const AuthOutcome outcome = co_await deviceSignIn_();
        const bool otherAccount = context.accountId ? outcome.profile.uid != *context.accountId : outcome.isNewAccount;
        if (otherAccount) {
            response = Response::accountChanged();
            context.resentInto = outcome.profile.uid;
        }
    } catch (const DomainError& error) {
        if (error.kind() == DomainError::Kind::Network) {
            response = Response::outcomeUnknown();
        } else if (error.kind() == DomainError::Kind::SessionChanged) {
            response = Response::sessionReplaced();
        } else {
            response = Response::rejected(error);
        }
    } catch (const std::exception& error) {
        response = Response::rejected(DomainError::unknown(error.what()));
    }

    context.hasResent = true;
    context.didProactiveRefresh = false;
    context.didRejectionRefresh = false;
    context.sendRetries = 0;

    // A logout goes on for whichever account the device is now in, so it
    // ends that one: its termination is begun for the new session too.
    const bool goesOn = response.kind() == Response::Kind::Success ||
                        (response.kind() == Response::Kind::AccountChanged &&
                         context.operation == SessionTerminationOperation::Logout);
    std::optional<SessionTermination> begun;
    if (goesOn) begun = store_.beginTermination(context.operation);
    if (begun) {
        context.terminationId = begun->id;
        context.fingerprint = begun->fingerprint;
    } else if (const auto stored = store_.current()) {
        context.fingerprint = SessionStore::fingerprint(stored->accessToken);
    }
    co_return response;
}

SessionTerminator::MarkedState SessionTerminator::markedState(Context& context) {
    const auto stored = store_.current();
    const auto own = ownTermination(context);
    if (!stored) return {MarkedState::Kind::Cleared, std::nullopt};
    if (own && SessionStore::fingerprint(stored->accessToken) == own->fingerprint) {
        context.fingerprint = own->fingerprint;
        return {MarkedState::Kind::Marked, stored};
    }
    return {MarkedState::Kind::Replaced, std::nullopt};
}

std::optional<SessionTermination> SessionTerminator::ownTermination(const Context& context) {
    if (!context.terminationId) return std::nullopt;
    auto active = store_.termination();
    if (!active || active->id != *context.terminationId) return std::nullopt;
    return active;
}

bool SessionTerminator::needsProactiveRefresh(const StoredSession& session) const {
    const double expiresAt = static_cast<double>(unixMilliseconds(session.accessExpiresAt)) / 1e3;
    return expiresAt <= serverSeconds(offset_) + client_.configuration().proactiveRefreshLeeway;
}

SessionTerminationResponse SessionTerminator::responseUnlessReplaced(SessionTerminationResponse response,
                                                                     Context& context) {
    if (markedState(context).kind == MarkedState::Kind::Replaced) return Response::sessionReplaced();
    return response;
}

std::optional<std::string> SessionTerminator::effectsFingerprint(const Context& context) {
    if (const auto own = ownTermination(context)) return own->fingerprint;
    return context.fingerprint;
}

std::optional<SessionTerminator::RunResult> SessionTerminator::reportResolution() {
    const auto resolution = store_.takeDeletionResolution();
    if (!resolution) return std::nullopt;
    switch (*resolution) {
        case AccountDeletionResolution::Deleted: return RunResult::Completed;
        case AccountDeletionResolution::NotDeleted: throw DomainError::accountDeletionNotCompleted();
        case AccountDeletionResolution::Unconfirmed: throw DomainError::accountDeletionUnconfirmed();
        case AccountDeletionResolution::Banned: throw DomainError::accountBanned();
    }
    return std::nullopt;
}

QCoro::Task<SessionTerminator::RunResult> SessionTerminator::confirmPendingDeletion(bool waitForWindow,
                                                                                    CancelToken token) {
    if (const auto reported = reportResolution()) co_return *reported;

    const auto pending = store_.pendingDeletion();
    const auto stored = store_.current();
    if (!pending || !stored) {
        if (!stored && store_.pendingRecovery() == SessionRecoveryReason::AccountDeleted) {
            co_return RunResult::Completed;
        }
        throw DomainError::accountDeletionNotCompleted();
    }

    Context context;
    context.operation = SessionTerminationOperation::DeleteAccount;
    context.terminationId = pending->id;
    context.fingerprint = pending->fingerprint;
    context.accountId = pending->accountId;

    const APIClientConfiguration& configuration = client_.configuration();
    const double window = configuration.deletionConfirmationWindow();
    if (pending->unknownAt) {
        const double unknownAt = static_cast<double>(unixMilliseconds(*pending->unknownAt)) / 1e3;
        const double remaining = unknownAt + window - serverSeconds(offset_);
        if (remaining > 0) {
            if (!waitForWindow) co_return RunResult::AwaitingConfirmation;
            const SleepOutcome slept = co_await sleeper_.sleepQuietly(durationFromSeconds(remaining + 0.05), token);
            if (slept == SleepOutcome::Cancelled) co_return RunResult::AwaitingConfirmation;
            co_return co_await confirmPendingDeletion(false, token);
        }
    }

    // The token refresh is the probe; the decision reads its answer with its timing.
    const Date sentAt = offset_.correctedNow();
    const bool hasServerTime = offset_.hasSample();
    Response response = co_await refresh(*stored);
    if (!ownTermination(context)) {
        // Overtaken while the probe was out: another request concluded the
        // deletion (its word stands and is reported here, once), or a newer
        // termination took over. The probe's answer is not applied over it.
        if (const auto reported = reportResolution()) co_return *reported;
        if (store_.pendingDeletion()) co_return RunResult::AwaitingConfirmation;
        if (!store_.current() && store_.pendingRecovery() == SessionRecoveryReason::AccountDeleted) {
            co_return RunResult::Completed;
        }
        throw DomainError::accountDeletionNotCompleted();
    }
    response = responseUnlessReplaced(std::move(response), context);
    const PendingDeletionTimeline timeline{window, configuration.pendingDeletionMaxAge};
    const ConfirmationTiming timing = timeline.timing(sentAt, hasServerTime, *pending);
    co_return concludeConfirmation(decide(context, Phase::Confirmation, response, std::nullopt, timing), *pending,
                                   context);
}

SessionTerminator::RunResult SessionTerminator::concludeConfirmation(const SessionTerminationOutcome& outcome,
                                                                     const SessionTermination& pending,
                                                                     Context& context) {
    const SessionTerminationEffects effects{store_, events_};
    const std::optional<std::string> fingerprint = effectsFingerprint(context);
    switch (outcome.kind()) {
        case SessionTerminationOutcome::Kind::Completed:
            effects.complete(*outcome.recoveryReason(), fingerprint, pending.id);
            events_.emit(SessionInvalidationReason::AccountDeleted);
            return RunResult::Completed;
        case SessionTerminationOutcome::Kind::Failed: {
            const DomainError& error = *outcome.error();
            const SessionDisposition& disposition = *outcome.session();
            std::optional<AccountDeletionNotice> notice;
            if (error.kind() == DomainError::Kind::AccountDeletionNotCompleted) {
                notice = AccountDeletionNotice::NotCompleted;
            }
            if (error.kind() == DomainError::Kind::AccountDeletionUnconfirmed) {
                notice = AccountDeletionNotice::Unconfirmed;
            }
            if (disposition.kind() == SessionDisposition::Kind::DeviceRevoked) {
                effects.fail(disposition, fingerprint, pending.id, notice);
            } else {
                effects.fail(disposition, fingerprint, pending.id, std::nullopt);
                if (notice && disposition.kind() != SessionDisposition::Kind::AccountBanned) {
                    store_.recordDeletionNotice(*notice, pending.accountId);
                }
            }
            throw error;
        }
        case SessionTerminationOutcome::Kind::AwaitingConfirmation: return RunResult::AwaitingConfirmation;
        case SessionTerminationOutcome::Kind::Proceed:
        case SessionTerminationOutcome::Kind::RetryAfterDeviceSignIn: break;
    }
    throw DomainError::unknown("删号确认收到非预期结论：" + outcome.description());
}

}  // namespace qiv
