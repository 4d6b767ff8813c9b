#include "DataKit/API/APIClient.h"

#include "CoreKit/Log.h"
#include "DataKit/API/Endpoints/AuthEndpoints.h"
#include "DataKit/API/RequestCredentials.h"
#include "DataKit/Stores/PendingDeletionTimeline.h"
#include "DataKit/Stores/SessionTerminationEffects.h"
#include "DomainKit/VPN/ExitIPTarget.h"

#include <QtCore/QUuid>

#include <cmath>

namespace qiv {
namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A query component encoded strictly: only unreserved characters stay as they are.
QString encodeQueryComponent(const std::string& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)));
}

std::optional<QString> queryText(const std::vector<QueryItem>& items) {
    if (items.empty()) return std::nullopt;
    QStringList parts;
    for (const auto& item : items) {
        QString part = encodeQueryComponent(item.name);
        if (item.value) part += QLatin1Char('=') + encodeQueryComponent(*item.value);
        parts.push_back(part);
    }
    return parts.join(QLatin1Char('&'));
}

std::optional<std::string> accountOf(const StoredSession& session) {
    return session.accountId();
}

// The failures after which a changed session may still be worth a resend.
bool isSessionFailure(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::Unauthenticated:
        case DomainError::Kind::SessionExpired:
        case DomainError::Kind::DeviceRevoked:
        case DomainError::Kind::AccountBanned:
        case DomainError::Kind::SessionChanged: return true;
        default: return false;
    }
}

std::optional<DomainError> asDomainError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& domain) {
        return domain;
    } catch (...) {
        return std::nullopt;
    }
}

// The one clock resend and the one nonce resend a call may make.
struct OneShotResends {
    bool clock = false;
    bool nonce = false;

    // Uses up and answers true when the code's row asks for a resend this call still has.
    bool take(std::int64_t code) {
        const std::optional<APIErrorCode> known = apiErrorCode(code);
        if (!known) return false;
        bool* used = nullptr;
        switch (sendReaction(*known)) {
            case APISendReaction::ResendAfterClockSync: used = &clock; break;
            case APISendReaction::ResendWithNewNonce: used = &nonce; break;
            default: return false;
        }
        if (*used) return false;
        *used = true;
        return true;
    }
};

// The failure of a reply that is not an envelope, by its status.
DomainError notAnEnvelopeFailure(const HTTPReply& reply) {
    if (reply.status == 429) return DomainError::rateLimited(APIFailureMapper::retryAfter(reply));
    if (reply.status >= 500 && reply.status <= 599)
        return DomainError::server(reply.status, "服务暂时不可用，请稍后再试");
    return DomainError::decoding();
}

DeviceRevocationReason revocationReason(const std::optional<std::string>& word) {
    if (!word) return DeviceRevocationReason::Unknown;
    return fromWire<DeviceRevocationReason>(*word).value_or(DeviceRevocationReason::Unknown);
}

}  // namespace

// --- Session binding --------------------------------------------------------------

APIClient::SessionBinding APIClient::SessionBinding::make(const EndpointDescription& description,
                                                          const EndpointBinding& requested,
                                                          const SessionStore::Snapshot& origin) {
    SessionBinding binding;
    binding.fingerprint = origin.fingerprint;
    if (requested.accountId) {
        binding.accountId = requested.accountId;
        binding.isExplicit = true;
    } else if (origin.session) {
        binding.accountId = accountOf(*origin.session);
    }
    if (description.bindsSessionGeneration) binding.generation = requested.generation.value_or(origin.generation);
    return binding;
}

bool APIClient::SessionBinding::permits(const SessionStore::Snapshot& now) const {
    if (!isExplicit && !fingerprint) return true;
    if (!now.session) return false;
    if (!isExplicit && fingerprint == now.fingerprint) return true;
    if (!accountId) return false;
    const std::optional<std::string> account = accountOf(*now.session);
    return account && *account == *accountId;
}

// --- Construction -------------------------------------------------------------------

APIClient::APIClient(APIClientConfiguration configuration, HTTPTransport& transport, SessionStore& sessionStore,
                     DeviceIdentity& deviceIdentity, ServerTimeOffset& timeOffset, SessionEvents& sessionEvents)
    : configuration_((APIClientConfiguration::checkBaseURL(configuration.baseURL), std::move(configuration))),
      transport_(transport),
      sessionStore_(sessionStore),
      deviceIdentity_(deviceIdentity),
      timeOffset_(timeOffset),
      sessionEvents_(sessionEvents),
      failureMapper_(sessionEvents),
      refresher_([&sessionStore]() -> std::optional<std::string> {
          // Read each time: a new sign-in is seen at once.
          const auto session = sessionStore.current();
          if (!session) return std::nullopt;
          return session->accessToken;
      }) {}

APIClient::~APIClient() = default;

// --- Validation and preparation --------------------------------------------------------

void APIClient::validateAuthentication(const SessionBinding& binding) {
    if (!binding.generation) return;
    const SessionStore::Snapshot snapshot = sessionStore_.snapshot();
    if (snapshot.generation != *binding.generation || !binding.permits(snapshot)) {
        throw DomainError::sessionChanged();
    }
}

std::optional<std::string> APIClient::encodeBody(const AnyEndpoint& endpoint) const {
    const std::optional<EndpointBody>& body = endpoint.call().body;
    if (!body) return std::nullopt;
    try {
        return body->encode(true);
    } catch (const std::exception&) {
        qCCritical(Log::network()).noquote() << QStringLiteral("%1 请求体编码失败").arg(q(endpoint.operationId()));
        throw DomainError::unknown("请求体编码失败");
    }
}

APIClient::PreparedRequest APIClient::prepare(const AnyEndpoint& endpoint, const std::optional<std::string>& body,
                                              const SessionBinding& binding) {
    (void)requestCredentials(deviceIdentity_);
    const SessionStore::Snapshot now = sessionStore_.snapshot();
    const std::optional<StoredSession>& session = now.session;
    const bool hasToken = session && !session->accessToken.empty();

    std::optional<std::string> accessToken;
    switch (endpoint.description().auth) {
        case EndpointAuth::None: break;
        case EndpointAuth::Optional:
            if (hasToken && binding.permits(now)) accessToken = session->accessToken;
            break;
        case EndpointAuth::Required:
            if (hasToken) {
                if (!binding.permits(now)) throw DomainError::sessionChanged();
                accessToken = session->accessToken;
            } else if (binding.isExplicit || binding.fingerprint) {
                throw DomainError::sessionChanged();  // bound to a session that is gone
            } else {
                throw DomainError::unauthenticated();
            }
            break;
    }

    PreparedRequest prepared;
    prepared.request = buildRequest(endpoint, body, accessToken);
    prepared.accessToken = accessToken;
    if (const auto& bound = endpoint.call().binding.sessionFingerprint) {
        prepared.sessionFingerprint = bound;
    } else if (accessToken) {
        prepared.sessionFingerprint = now.fingerprint;
    }
    prepared.sentAt = dateFromUnixMilliseconds(timeOffset_.correctedNowMs());
    prepared.isSigned = prepared.request.header(HTTPHeader::signature).has_value();
    prepared.clockSynced = timeOffset_.hasSample();
    return prepared;
}

HTTPRequest APIClient::buildRequest(const AnyEndpoint& endpoint, const std::optional<std::string>& body,
                                    const std::optional<std::string>& accessToken) {
    const std::optional<QUrl> url = makeURL(endpoint);
    if (!url) throw DomainError::unknown("无效的请求地址：" + endpoint.displayPath());
    const DeviceCredentials credentials = requestCredentials(deviceIdentity_);

    HTTPRequest request;
    request.url = *url;
    const EndpointDescription& description = endpoint.description();
    const EndpointCall& call = endpoint.call();
    request.timeoutSeconds = description.timeoutInterval.value_or(configuration_.timeoutInterval);
    request.method = std::string(toWire(description.method));
    request.body = body;
    request.headers = commonHeaders(credentials.deviceId);
    if (call.idempotencyKey && !call.idempotencyKey->empty()) {
        request.headers.emplace_back(HTTPHeader::idempotencyKey, *call.idempotencyKey);
    }
    if (call.ifNoneMatch && !call.ifNoneMatch->empty()) {
        request.headers.emplace_back(HTTPHeader::ifNoneMatch, "\"" + *call.ifNoneMatch + "\"");
    }
    if (accessToken) request.headers.emplace_back(HTTPHeader::authorization, "Bearer " + *accessToken);

    bool sign = false;
    switch (description.signing) {
        case EndpointSigning::None: sign = false; break;
        case EndpointSigning::Always: sign = true; break;
        case EndpointSigning::WhenAuthenticated: sign = accessToken.has_value(); break;
        case EndpointSigning::WhenDeviceActive: sign = true; break;
    }
    if (sign) {
        const auto headers =
            signer_.sign(request.method, RequestSigner::pathAndQuery(*url), body.value_or(std::string()),
                         credentials.deviceKey, timeOffset_.correctedNowMs(), RequestSigner::makeNonce());
        request.headers.emplace_back(HTTPHeader::timestamp, headers.timestamp);
        request.headers.emplace_back(HTTPHeader::nonce, headers.nonce);
        request.headers.emplace_back(HTTPHeader::signature, headers.signature);
    }
    return request;
}

std::optional<QUrl> APIClient::makeURL(const AnyEndpoint& endpoint) const {
    const std::optional<std::string>& path = endpoint.path();
    if (!path) return std::nullopt;
    const std::optional<std::string>& hostOverride = endpoint.call().hostOverride;
    QUrl url;
    QString encodedPath;
    if (hostOverride) {
        if (!ExitIPTarget::isValidHost(*hostOverride)) return std::nullopt;
        url.setScheme(QStringLiteral("https"));
        url.setHost(q(*hostOverride), QUrl::StrictMode);
        encodedPath = q(*path);
    } else {
        url = configuration_.baseURL;
        if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
        QString basePath = url.path(QUrl::FullyEncoded);
        while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
        encodedPath = basePath + q(*path);
    }
    // The path is already encoded and must be sent and signed exactly as it is.
    // The network stack normalises the path of what it sends, and Qt 6.4 drops
    // a segment of "." and one more character: a path it would change is refused.
    url.setPath(encodedPath, QUrl::StrictMode);
    if (url.path(QUrl::FullyEncoded) != encodedPath ||
        url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded) != encodedPath) {
        return std::nullopt;
    }
    url.setFragment(QString());
    if (const auto query = queryText(endpoint.call().queryItems)) {
        url.setQuery(*query, QUrl::TolerantMode);
    } else {
        url.setQuery(QString());
    }
    if (!url.isValid()) return std::nullopt;
    return url;
}

HTTPHeaders APIClient::commonHeaders(const std::string& deviceId) const {
    std::string requestId = QUuid::createUuid().toString(QUuid::Id128).toLower().toStdString();
    return {
        {HTTPHeader::deviceId, deviceId},
        {HTTPHeader::platform, configuration_.platform},
        {HTTPHeader::appVersion, configuration_.appVersion},
        {HTTPHeader::appBuild, std::to_string(configuration_.appBuild)},
        {HTTPHeader::osVersion, configuration_.osVersion},
        {HTTPHeader::acceptLanguage, configuration_.acceptLanguage},
        {HTTPHeader::requestId, std::move(requestId)},
        {HTTPHeader::contentType, "application/json"},
        {HTTPHeader::accept, "application/json"},
    };
}

// --- Sending and reply headers ----------------------------------------------------------

QCoro::Task<HTTPReply> APIClient::perform(HTTPRequest request, CancelToken token) {
    std::exception_ptr failure;
    try {
        co_return co_await transport_.send(std::move(request), token);
    } catch (const DomainError&) {
        throw;
    } catch (const CancelledError&) {
        throw;
    } catch (const TransportError& error) {
        qCInfo(Log::network()).noquote() << QStringLiteral("传输失败：%1").arg(QString::fromUtf8(error.what()));
        // The server answered, but with more than any real reply holds.
        if (error.kind() == TransportError::Kind::ReplyTooLarge) throw DomainError::decoding();
    } catch (const std::exception& error) {
        qCInfo(Log::network()).noquote() << QStringLiteral("传输失败：%1").arg(QString::fromUtf8(error.what()));
    } catch (...) {
        qCInfo(Log::network()) << "传输失败：未知错误";
    }
    throw DomainError::network();
}

void APIClient::recordServerTime(const HTTPReply& reply) {
    const auto value = reply.header(HTTPHeader::serverTime);
    if (!value) return;
    if (const auto ms = ServerTimeOffset::parseServerTime(*value)) timeOffset_.update(*ms);
}

std::optional<std::string> APIClient::etag(const HTTPReply& reply) {
    auto value = reply.header(HTTPHeader::etag);
    if (!value) return std::nullopt;
    std::string text = *value;
    const auto notBlank = text.find_first_not_of(" \t");
    if (notBlank == std::string::npos) return std::nullopt;
    text = text.substr(notBlank, text.find_last_not_of(" \t") - notBlank + 1);
    if (text.rfind("W/", 0) == 0) text.erase(0, 2);
    while (!text.empty() && text.front() == '"') text.erase(0, 1);
    while (!text.empty() && text.back() == '"') text.pop_back();
    return text;
}

DomainError APIClient::failure(std::int64_t code, const APIEnvelopeHeader& header, const HTTPReply& reply,
                               const AnyEndpoint& endpoint) const {
    // A reply from another host than the backend (the exit-IP check) speaks for no session.
    const bool broadcast = endpoint.broadcastsSessionEvents() && !endpoint.call().hostOverride;
    return failureMapper_.failure(code, header.msg, header.detailsReason, reply, broadcast);
}

// --- Token refresh --------------------------------------------------------------------------

QCoro::Task<void> APIClient::refreshProactivelyIfNeeded(const AnyEndpoint& endpoint, const SessionBinding& binding,
                                                        CancelToken token) {
    if (endpoint.description().auth == EndpointAuth::None || !endpoint.description().allowsTokenRefresh) co_return;
    const SessionStore::Snapshot stored = sessionStore_.snapshot();
    const std::optional<StoredSession>& session = stored.session;
    if (!session || !binding.permits(stored)) co_return;
    const Date now = dateFromUnixMilliseconds(timeOffset_.correctedNowMs());
    const auto leeway =
        std::chrono::duration_cast<Date::duration>(durationFromSeconds(configuration_.proactiveRefreshLeeway));
    if (!(session->accessExpiresAt <= now + leeway && session->refreshExpiresAt > now)) co_return;

    const std::optional<std::string> staleFingerprint = stored.fingerprint;
    std::exception_ptr error;
    try {
        co_await refreshTokens(session->accessToken, endpoint.broadcastsSessionEvents(), token);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    const std::optional<DomainError> domain = asDomainError(error);
    // Anything else: the request goes out with the token it has and meets the server's answer.
    if (!domain || !isSessionFailure(*domain)) co_return;
    const SessionStore::Snapshot replaced = sessionStore_.snapshot();
    if (!replaced.session || replaced.fingerprint == staleFingerprint) std::rethrow_exception(error);
    if (binding.permits(replaced)) co_return;  // another task replaced the session meanwhile
    throw DomainError::sessionChanged();
}

QCoro::Task<void> APIClient::refreshTokens(std::optional<std::string> staleAccessToken, bool broadcast,
                                           CancelToken token) {
    // A refresh that starts once the client is gone fails instead of touching it.
    co_await refresher_.refresh(
        std::move(staleAccessToken),
        [this, alive = lifetime_.watch(), broadcast]() -> QCoro::Task<void> {
            if (!alive) throw DomainError::sessionExpired();
            co_await performTokenRefresh(broadcast);
        },
        std::move(token));
}

QCoro::Task<void> APIClient::performTokenRefresh(bool broadcast) {
    const std::optional<StoredSession> session = sessionStore_.current();
    if (!session || session->refreshToken.empty()) throw DomainError::sessionExpired();
    const std::string fingerprint = SessionStore::fingerprint(session->accessToken);
    const auto alive = lifetime_.watch();
    APIResult<TokenPairDTO> result = co_await sendConditional(
        APIEndpoints::refresh(RefreshRequestDTO{session->refreshToken}, broadcast, fingerprint));
    // Not a session failure: callers of a client that went must not look at the store for it.
    if (!alive) throw CancelledError();
    if (result.isNotModified()) throw DomainError::decoding();
    if (sessionStore_.updateTokens(result.record(), fingerprint)) {
        qCInfo(Log::auth()) << "访问令牌已刷新";
    } else {
        qCInfo(Log::auth()) << "刷新期间会话已变化，丢弃旧会话的新令牌";
    }
}

// --- Session invalidation and pending deletion --------------------------------------------------

ConfirmationTiming APIClient::timingOf(const PreparedRequest& prepared, const SessionTermination& termination) const {
    const PendingDeletionTimeline timeline{configuration_.deletionConfirmationWindow(),
                                           configuration_.pendingDeletionMaxAge};
    return timeline.timing(prepared.sentAt, prepared.clockSynced, termination);
}

APIClient::InvalidationOutcome APIClient::invalidateSession(APIErrorCode errorCode,
                                                            const std::optional<std::string>& reason,
                                                            const PreparedRequest& prepared,
                                                            const SessionBinding& binding,
                                                            const AnyEndpoint& endpoint) {
    if (!prepared.sessionFingerprint) return InvalidationOutcome::Unbound;
    const std::int64_t code = rawValue(errorCode);
    const std::optional<SessionInvalidationReason> invalidation = invalidationReason(errorCode);
    const std::string& fingerprint = *prepared.sessionFingerprint;
    const DeviceRevocationReason revocation = revocationReason(reason);
    const std::optional<SessionTermination> termination = sessionStore_.termination(fingerprint);

    if (termination && termination->stage == SessionTermination::Stage::RequestInFlight) {
        if (invalidation == SessionInvalidationReason::DeviceRevoked) {
            sessionStore_.recordTerminationObservation(SessionTerminationObservation::deviceRevoked(revocation),
                                                       fingerprint);
        } else if (invalidation == SessionInvalidationReason::AccountBanned) {
            sessionStore_.recordTerminationObservation(SessionTerminationObservation::accountBanned(), fingerprint);
        }
        qCInfo(Log::auth()).noquote() << QStringLiteral("终止请求在途，记录失效码由终止结果处理：code=%1").arg(code);
        return InvalidationOutcome::LeftToTermination;
    }
    if (termination && termination->stage == SessionTermination::Stage::AwaitingConfirmation) {
        // A token the server may still renew says nothing about the deletion.
        if (sendReaction(errorCode) == APISendReaction::RefreshThenInvalidate) {
            return InvalidationOutcome::LeftToTermination;
        }
        SessionTerminationResponse response = SessionTerminationResponse::tokenRejected();
        if (invalidation == SessionInvalidationReason::DeviceRevoked) {
            response = SessionTerminationResponse::deviceRevoked(revocation);
        } else if (invalidation == SessionInvalidationReason::AccountBanned) {
            response = SessionTerminationResponse::accountBanned();
        }
        return concludePendingDeletion(response, timingOf(prepared, *termination), *termination)
                   ? InvalidationOutcome::DeletionConcluded
                   : InvalidationOutcome::DeletionAwaiting;
    }

    std::optional<SessionRecoveryReason> recovery;
    if (invalidation == SessionInvalidationReason::DeviceRevoked) {
        recovery = recoveryReasonForRevocation(revocation);
    }
    if (sessionStore_.clearTokens(fingerprint, recovery, std::nullopt)) {
        qCInfo(Log::auth()).noquote() << QStringLiteral("本地会话已清理：code=%1").arg(code);
        if (endpoint.broadcastsSessionEvents() && invalidation) sessionEvents_.emit(*invalidation);
        return InvalidationOutcome::Cleared;
    }
    if (endpoint.description().auth != EndpointAuth::None && binding.permits(sessionStore_.snapshot())) {
        return InvalidationOutcome::RetryWithCurrentSession;
    }
    qCInfo(Log::auth()).noquote() << QStringLiteral("请求发出后会话已换成其他账号或已结束，放弃：code=%1").arg(code);
    return InvalidationOutcome::SessionReplaced;
}

void APIClient::notePendingDeletionSuccess(const PreparedRequest& prepared) {
    if (!prepared.isSigned || !prepared.sessionFingerprint) return;
    const auto termination = sessionStore_.termination(*prepared.sessionFingerprint);
    if (!termination || termination->operation != SessionTerminationOperation::DeleteAccount ||
        termination->stage != SessionTermination::Stage::AwaitingConfirmation) {
        return;
    }
    (void)concludePendingDeletion(SessionTerminationResponse::success(), timingOf(prepared, *termination),
                                  *termination);
}

bool APIClient::concludePendingDeletion(const SessionTerminationResponse& response, ConfirmationTiming timing,
                                        const SessionTermination& termination) {
    const SessionTerminationOutcome outcome =
        SessionTerminationOutcome::decide(SessionTerminationOperation::DeleteAccount,
                                          SessionTerminationPhase::Confirmation, response, std::nullopt, false, timing);
    if (outcome.kind() == SessionTerminationOutcome::Kind::AwaitingConfirmation) return false;
    qCInfo(Log::auth()).noquote()
        << QStringLiteral("删号待确认由其他请求得出结论：%1").arg(QString::fromStdString(outcome.description()));
    const SessionTerminationEffects effects{sessionStore_, sessionEvents_};
    switch (outcome.kind()) {
        case SessionTerminationOutcome::Kind::Completed:
            effects.complete(*outcome.recoveryReason(), termination.fingerprint, termination.id);
            sessionStore_.recordDeletionResolution(AccountDeletionResolution::Deleted);
            sessionEvents_.emit(SessionInvalidationReason::AccountDeleted);
            break;
        case SessionTerminationOutcome::Kind::Failed: {
            const DomainError& error = *outcome.error();
            const SessionDisposition& disposition = *outcome.session();
            std::optional<AccountDeletionNotice> notice;
            if (error.kind() == DomainError::Kind::AccountDeletionNotCompleted)
                notice = AccountDeletionNotice::NotCompleted;
            if (error.kind() == DomainError::Kind::AccountDeletionUnconfirmed)
                notice = AccountDeletionNotice::Unconfirmed;
            if (disposition.kind() == SessionDisposition::Kind::DeviceRevoked) {
                effects.fail(disposition, termination.fingerprint, termination.id, notice);
            } else {
                effects.fail(disposition, termination.fingerprint, termination.id, std::nullopt);
                if (notice && disposition.kind() != SessionDisposition::Kind::AccountBanned) {
                    sessionStore_.recordDeletionNotice(*notice, termination.accountId);
                }
            }
            if (error.kind() == DomainError::Kind::AccountBanned) {
                sessionStore_.recordDeletionResolution(AccountDeletionResolution::Banned);
            } else if (error.kind() == DomainError::Kind::AccountDeletionNotCompleted) {
                sessionStore_.recordDeletionResolution(AccountDeletionResolution::NotDeleted);
            } else if (error.kind() == DomainError::Kind::AccountDeletionUnconfirmed) {
                sessionStore_.recordDeletionResolution(AccountDeletionResolution::Unconfirmed);
            }
            break;
        }
        default: break;  // proceed and retry-after-sign-in apply nothing
    }
    return true;
}

// --- The conditional send ----------------------------------------------------------------

QCoro::Task<APIClient::RawReply> APIClient::sendConditionalRaw(const AnyEndpoint& endpoint, CancelToken token) {
    const SessionBinding binding =
        SessionBinding::make(endpoint.description(), endpoint.call().binding, sessionStore_.snapshot());
    validateAuthentication(binding);
    const std::optional<std::string> body = encodeBody(endpoint);
    // An address that cannot be built sends nothing at all, not even a token refresh.
    if (!makeURL(endpoint)) throw DomainError::unknown("无效的请求地址：" + endpoint.displayPath());
    // A client that went while a request was out leaves the caller with CancelledError.
    const auto alive = lifetime_.watch();
    co_await refreshProactivelyIfNeeded(endpoint, binding, token);
    if (!alive) throw CancelledError();
    validateAuthentication(binding);
    token.throwIfCancelled();

    // The exit-IP check goes to a host the tunnel profile names. Its reply is
    // no word of the backend's: it never sets the clock, and never refreshes,
    // clears or concludes anything about the stored session.
    const bool fromBackend = !endpoint.call().hostOverride;
    bool refreshed = false;
    bool sessionResent = false;
    OneShotResends resends;
    for (;;) {
        validateAuthentication(binding);
        const PreparedRequest prepared = prepare(endpoint, body, binding);
        validateAuthentication(binding);
        const HTTPReply reply = co_await perform(prepared.request, token);
        if (!alive) throw CancelledError();
        token.throwIfCancelled();
        validateAuthentication(binding);
        if (fromBackend) recordServerTime(reply);

        if (reply.status == 304) {
            if (endpoint.description().expectsNotModified) co_return RawReply{true, {}, std::nullopt};
            throw DomainError::decoding();
        }
        const std::optional<APIEnvelopeHeader> header = ResponseEnvelope::readHeader(reply.body);
        if (!header) {
            qCCritical(Log::network()).noquote()
                << QStringLiteral("%1 响应不是信封结构，HTTP %2").arg(q(endpoint.operationId())).arg(reply.status);
            throw notAnEnvelopeFailure(reply);
        }
        if (header->code == 0) {
            if (fromBackend) notePendingDeletionSuccess(prepared);
            co_return RawReply{false, reply.body, etag(reply)};
        }

        const std::int64_t code = header->code;
        qCInfo(Log::network()).noquote() << QStringLiteral("%1 失败 code=%2 request_id=%3")
                                                .arg(q(endpoint.operationId()))
                                                .arg(code)
                                                .arg(q(header->requestId.value_or("-")));
        const std::optional<APIErrorCode> known = apiErrorCode(code);
        if (!known || !fromBackend) throw failure(code, *header, reply, endpoint);

        switch (sendReaction(*known)) {
            case APISendReaction::RefreshThenInvalidate:
                if (!refreshed && endpoint.description().allowsTokenRefresh && prepared.accessToken) {
                    std::exception_ptr refreshError;
                    try {
                        co_await refreshTokens(prepared.accessToken, endpoint.broadcastsSessionEvents(), token);
                    } catch (...) {
                        refreshError = std::current_exception();
                    }
                    if (!alive) throw CancelledError();
                    if (refreshError) {
                        const std::optional<DomainError> domain = asDomainError(refreshError);
                        if (!domain || !isSessionFailure(*domain)) std::rethrow_exception(refreshError);
                        const SessionStore::Snapshot stored = sessionStore_.snapshot();
                        if (!stored.session || stored.fingerprint == prepared.sessionFingerprint) {
                            std::rethrow_exception(refreshError);
                        }
                        // The session changed while the refresh ran.
                        if (sessionResent || !binding.permits(stored)) throw DomainError::sessionChanged();
                        sessionResent = true;
                    }
                    token.throwIfCancelled();
                    refreshed = true;
                    continue;
                }
                [[fallthrough]];
            case APISendReaction::Invalidate:
                switch (invalidateSession(*known, header->detailsReason, prepared, binding, endpoint)) {
                    case InvalidationOutcome::Cleared:
                    case InvalidationOutcome::DeletionConcluded:
                    case InvalidationOutcome::Unbound: throw failure(code, *header, reply, endpoint);
                    case InvalidationOutcome::LeftToTermination:
                    case InvalidationOutcome::SessionReplaced: throw DomainError::sessionChanged();
                    case InvalidationOutcome::DeletionAwaiting: throw DomainError::accountDeletionPending();
                    case InvalidationOutcome::RetryWithCurrentSession:
                        if (sessionResent) throw DomainError::sessionChanged();
                        token.throwIfCancelled();
                        sessionResent = true;
                        continue;
                }
                break;
            case APISendReaction::ResendAfterClockSync:
            case APISendReaction::ResendWithNewNonce:
                if (!resends.take(code)) break;
                token.throwIfCancelled();
                continue;
            case APISendReaction::Fail: break;
        }
        throw failure(code, *header, reply, endpoint);
    }
}

// --- The bound send ------------------------------------------------------------------------

QCoro::Task<APIClient::RawBound> APIClient::sendBoundRaw(const AnyEndpoint& endpoint, const StoredSession& session,
                                                         CancelToken token) {
    const auto notSent = [](DomainError error) {
        RawBound result;
        result.kind = RawBound::Kind::NotSent;
        result.error = std::move(error);
        return result;
    };
    const auto unknown = [](DomainError error) {
        RawBound result;
        result.kind = RawBound::Kind::Unknown;
        result.error = std::move(error);
        return result;
    };

    std::optional<std::string> body;
    try {
        body = encodeBody(endpoint);
    } catch (...) {
        co_return notSent(DomainError::wrap(std::current_exception()));
    }
    const std::string givenFingerprint = session.fingerprint();
    // A client that went while a request was out touches nothing after it:
    // the request may have reached the server, so the outcome is unknown.
    const auto alive = lifetime_.watch();
    OneShotResends resends;
    for (;;) {
        const SessionStore::Snapshot stored = sessionStore_.snapshot();
        if (!stored.session || stored.fingerprint != givenFingerprint) co_return notSent(DomainError::sessionChanged());
        std::optional<std::string> accessToken;
        if (endpoint.description().auth != EndpointAuth::None) accessToken = stored.session->accessToken;
        HTTPRequest request;
        try {
            request = buildRequest(endpoint, body, accessToken);
        } catch (...) {
            co_return notSent(DomainError::wrap(std::current_exception()));
        }

        std::optional<HTTPReply> reply;
        bool neverLeft = false;
        bool tooLarge = false;
        try {
            reply = co_await transport_.send(std::move(request), token);
        } catch (const TransportError& error) {
            // Only a request that could not even be formed certainly never left.
            neverLeft = error.kind() == TransportError::Kind::InvalidRequest;
            tooLarge = error.kind() == TransportError::Kind::ReplyTooLarge;
        } catch (...) {
            // Cancellation included: the request may already have reached the server.
        }
        if (!alive) co_return unknown(DomainError::network());
        if (!reply) {
            if (neverLeft) co_return notSent(DomainError::network());
            co_return unknown(tooLarge ? DomainError::decoding() : DomainError::network());
        }

        recordServerTime(*reply);
        const std::optional<APIEnvelopeHeader> header = ResponseEnvelope::readHeader(reply->body);
        if (!header) {
            qCInfo(Log::network()).noquote() << QStringLiteral("%1 响应不是信封结构，HTTP %2，按结果未知")
                                                    .arg(q(endpoint.operationId()))
                                                    .arg(reply->status);
            co_return unknown(notAnEnvelopeFailure(*reply));
        }
        if (header->code == 0) {
            RawBound result;
            result.kind = RawBound::Kind::Value;
            result.body = std::move(reply->body);
            co_return result;
        }
        if (resends.take(header->code)) continue;
        RawBound result;
        result.kind = RawBound::Kind::ServerError;
        result.code = header->code;
        result.error = failure(header->code, *header, *reply, endpoint);
        result.reason = header->detailsReason;
        co_return result;
    }
}

}  // namespace qiv
