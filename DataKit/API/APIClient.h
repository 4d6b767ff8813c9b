#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/DeviceIdentity.h"
#include "CoreKit/ServerTimeOffset.h"
#include "DataKit/API/APIClientConfiguration.h"
#include "DataKit/API/APIErrorCode.h"
#include "DataKit/API/Endpoint.h"
#include "DataKit/API/HTTPTransport.h"
#include "DataKit/API/RequestSigner.h"
#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/API/TokenRefresher.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/DomainError.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The one client of the backend. Every request is bound to the session that was
// stored when its call started; the access token is refreshed once for all
// callers; the server's session, clock and nonce conditions each get one
// reaction per call; every failure becomes a DomainError. Used from one thread
// (the main thread); the stores it shares guard themselves.
class APIClient {
public:
    // The outcome of a bound send: nothing is thrown.
    template <class T>
    struct BoundResult {
        enum class Kind { Value, ServerError, NotSent, Unknown };
        Kind kind = Kind::Unknown;
        std::optional<T> value;             // Value
        std::int64_t code = 0;              // ServerError
        std::optional<DomainError> error;   // ServerError, NotSent, Unknown
        std::optional<std::string> reason;  // ServerError
    };

    // Throws InvalidBaseURLError for a base address that is not https (plain
    // http only for 127.0.0.1, ::1 and localhost): tokens and the device key
    // travel in requests.
    APIClient(APIClientConfiguration configuration, HTTPTransport& transport, SessionStore& sessionStore,
              DeviceIdentity& deviceIdentity, ServerTimeOffset& timeOffset, SessionEvents& sessionEvents);
    ~APIClient();
    APIClient(const APIClient&) = delete;
    APIClient& operator=(const APIClient&) = delete;

    const APIClientConfiguration& configuration() const { return configuration_; }
    const TokenRefresher& refresher() const { return refresher_; }
    // What the logout and deletion runner reaches through the client.
    SessionStore& sessionStore() const { return sessionStore_; }
    SessionEvents& sessionEvents() const { return sessionEvents_; }
    ServerTimeOffset& timeOffset() const { return timeOffset_; }
    DeviceIdentity& deviceIdentity() const { return deviceIdentity_; }

    // The record with the reply's entity tag, or not modified; throws DomainError
    // (CancelledError when `token` is cancelled).
    template <class T>
    QCoro::Task<APIResult<T>> sendConditional(Endpoint<T> endpoint, CancelToken token = {}) {
        RawReply raw = co_await sendConditionalRaw(endpoint, token);
        if (raw.notModified) co_return APIResult<T>::notModified();
        T record = ResponseEnvelope::decode<T>(raw.body, endpoint);
        co_return APIResult<T>::value(std::move(record), std::move(raw.etag));
    }

    // The record; "not modified" is a decoding error here.
    template <class T>
    QCoro::Task<T> send(Endpoint<T> endpoint, CancelToken token = {}) {
        APIResult<T> result = co_await sendConditional(std::move(endpoint), std::move(token));
        if (result.isNotModified()) throw DomainError::decoding();
        co_return std::move(result).record();
    }

    // Sends on behalf of `session` for the logout and deletion runner: no token
    // refresh, no change to the stored session, no session event; every outcome
    // is a result.
    template <class T>
    QCoro::Task<BoundResult<T>> sendBound(Endpoint<T> endpoint, StoredSession session, CancelToken token = {}) {
        RawBound raw = co_await sendBoundRaw(endpoint, session, token);
        BoundResult<T> result;
        result.kind = static_cast<typename BoundResult<T>::Kind>(raw.kind);
        result.code = raw.code;
        result.error = std::move(raw.error);
        result.reason = std::move(raw.reason);
        if (raw.kind == RawBound::Kind::Value) {
            try {
                result.value = ResponseEnvelope::decode<T>(raw.body, endpoint);
            } catch (const DomainError& error) {
                // The server answered, but its answer cannot be used.
                result.kind = BoundResult<T>::Kind::Unknown;
                result.error = error;
            }
        }
        co_return result;
    }

private:
    // The session a request belongs to, fixed when its call starts from one
    // snapshot of the session store.
    struct SessionBinding {
        std::optional<std::string> fingerprint;  // of the access token stored at the start
        std::optional<std::string> accountId;
        bool isExplicit = false;  // the caller named the account
        // Set for an operation bound to the session generation: the call holds
        // only while the store stays at it.
        std::optional<SessionGeneration> generation;

        static SessionBinding make(const EndpointDescription& description, const EndpointBinding& requested,
                                   const SessionStore::Snapshot& origin);
        // Whether a request bound this way may use the session of `now` (or its absence).
        bool permits(const SessionStore::Snapshot& now) const;
    };

    // One built request and what the reply handling needs to know about it.
    struct PreparedRequest {
        HTTPRequest request;
        std::optional<std::string> accessToken;
        std::optional<std::string> sessionFingerprint;
        Date sentAt;  // server-corrected
        bool isSigned = false;
        bool clockSynced = false;
    };

    enum class InvalidationOutcome {
        Cleared,
        DeletionConcluded,
        LeftToTermination,
        DeletionAwaiting,
        RetryWithCurrentSession,
        SessionReplaced,
        Unbound,
    };

    // --- The steps of a call ---

    // For a binding with a generation: throws sessionChanged when the store
    // moved on from it or the binding no longer permits the stored session.
    void validateAuthentication(const SessionBinding& binding);
    std::optional<std::string> encodeBody(const AnyEndpoint& endpoint) const;
    PreparedRequest prepare(const AnyEndpoint& endpoint, const std::optional<std::string>& body,
                            const SessionBinding& binding);
    HTTPRequest buildRequest(const AnyEndpoint& endpoint, const std::optional<std::string>& body,
                             const std::optional<std::string>& accessToken);
    std::optional<QUrl> makeURL(const AnyEndpoint& endpoint) const;
    HTTPHeaders commonHeaders(const std::string& deviceId) const;
    QCoro::Task<HTTPReply> perform(HTTPRequest request, CancelToken token);
    void recordServerTime(const HTTPReply& reply);
    static std::optional<std::string> etag(const HTTPReply& reply);

    QCoro::Task<void> refreshProactivelyIfNeeded(const AnyEndpoint& endpoint, const SessionBinding& binding,
                                                 CancelToken token);
    QCoro::Task<void> refreshTokens(std::optional<std::string> staleAccessToken, bool broadcast, CancelToken token);
    QCoro::Task<void> performTokenRefresh(bool broadcast);

    InvalidationOutcome invalidateSession(APIErrorCode code, const std::optional<std::string>& reason,
                                          const PreparedRequest& prepared, const SessionBinding& binding,
                                          const AnyEndpoint& endpoint);
    void notePendingDeletionSuccess(const PreparedRequest& prepared);
    bool concludePendingDeletion(const SessionTerminationResponse& response, ConfirmationTiming timing,
                                 const SessionTermination& termination);

    struct RawReply {
        bool notModified = false;
        std::string body;
        std::optional<std::string> etag;
    };
    struct RawBound {
        enum class Kind { Value, ServerError, NotSent, Unknown };
        Kind kind = Kind::Unknown;
        std::string body;
        std::int64_t code = 0;
        std::optional<DomainError> error;
        std::optional<std::string> reason;
    };

    // The whole conditional send but the typed reading of the payload.
    QCoro::Task<RawReply> sendConditionalRaw(const AnyEndpoint& endpoint, CancelToken token);
    QCoro::Task<RawBound> sendBoundRaw(const AnyEndpoint& endpoint, const StoredSession& session, CancelToken token);
    DomainError failure(std::int64_t code, const APIEnvelopeHeader& header, const HTTPReply& reply,
                        const AnyEndpoint& endpoint) const;
    ConfirmationTiming timingOf(const PreparedRequest& prepared, const SessionTermination& termination) const;

    APIClientConfiguration configuration_;
    HTTPTransport& transport_;
    SessionStore& sessionStore_;
    DeviceIdentity& deviceIdentity_;
    ServerTimeOffset& timeOffset_;
    SessionEvents& sessionEvents_;
    RequestSigner signer_;
    APIFailureMapper failureMapper_;
    TokenRefresher refresher_;
    // Last, so it ends before any other member goes.
    LifetimeGuard lifetime_;
};

}  // namespace qiv
