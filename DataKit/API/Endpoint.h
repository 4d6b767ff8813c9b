#pragma once

#include "CoreKit/JSONCoding.h"
#include "DataKit/Stores/SessionGeneration.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

enum class HTTPMethod { Get, Post, Put, Delete };
std::string_view toWire(HTTPMethod method);  // "GET", "POST", "PUT", "DELETE"

// Whether a request carries the access token.
enum class EndpointAuth { None, Optional, Required };
std::string_view toWire(EndpointAuth auth);  // "none", "optional", "required"

// Whether a request is signed with the device key.
enum class EndpointSigning { None, Always, WhenAuthenticated, WhenDeviceActive };
std::string_view toWire(EndpointSigning signing);  // "none", "always", "whenAuthenticated", "whenDeviceActive"
// The contract's word: "false", "true", "when_authenticated", "when_device_active".
std::string_view contractValue(EndpointSigning signing);
inline constexpr EndpointSigning allEndpointSignings[] = {EndpointSigning::None, EndpointSigning::Always,
                                                          EndpointSigning::WhenAuthenticated,
                                                          EndpointSigning::WhenDeviceActive};

struct QueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const QueryItem&) const = default;
};

// A request record, kept until the request is built; written with the JSON
// conventions of the wire when the send encodes it.
class EndpointBody {
public:
    template <class Record>
    static EndpointBody of(Record record) {
        struct Holder final : Base {
            explicit Holder(Record r) : record(std::move(r)) {}
            std::string encode(bool snakeCaseKeys) const override { return JSONCoding::encode(record, snakeCaseKeys); }
            Record record;
        };
        EndpointBody body;
        body.impl_ = std::make_shared<const Holder>(std::move(record));
        return body;
    }
    // Throws what the record's coding throws (JSONEncodingError).
    std::string encode(bool snakeCaseKeys) const { return impl_->encode(snakeCaseKeys); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual std::string encode(bool snakeCaseKeys) const = 0;
    };
    std::shared_ptr<const Base> impl_;
};

// The contract view of an endpoint.
struct EndpointDescriptor {
    std::string operationId;
    std::string method;
    std::string path;
    std::string auth;
    std::string signed_;  // the signing's contract value
    bool idempotent = false;
    bool operator==(const EndpointDescriptor&) const = default;
};

// The fixed facts of one backend operation: one row of the endpoint table
// (EndpointTable), copied into every call of the operation. Its texts are
// literals that live as long as the program.
struct EndpointDescription {
    std::string_view operationId;
    HTTPMethod method = HTTPMethod::Get;
    // Percent-encoded, beginning with "/". An operation with a path value marks
    // its place with "{}".
    std::string_view path;
    EndpointAuth auth = EndpointAuth::None;
    EndpointSigning signing = EndpointSigning::None;
    bool idempotent = false;  // every call carries an idempotency key
    bool expectsNotModified = false;
    bool preservesResponseKeys = false;
    bool broadcastsSessionEvents = false;  // unless the call is quiet
    bool allowsTokenRefresh = false;
    // A call holds only while the session store's generation stays the one it was made under.
    bool bindsSessionGeneration = false;
    std::optional<double> timeoutInterval;  // seconds; none: the client's

    // What most operations are: the access token required, always signed,
    // snake-case reply keys, session events broadcast, a token refresh allowed.
    static constexpr EndpointDescription standard(std::string_view operationId, HTTPMethod method,
                                                  std::string_view path) {
        return EndpointDescription{.operationId = operationId,
                                   .method = method,
                                   .path = path,
                                   .auth = EndpointAuth::Required,
                                   .signing = EndpointSigning::Always,
                                   .idempotent = false,
                                   .expectsNotModified = false,
                                   .preservesResponseKeys = false,
                                   .broadcastsSessionEvents = true,
                                   .allowsTokenRefresh = true,
                                   .bindsSessionGeneration = false,
                                   .timeoutInterval = std::nullopt};
    }

    bool operator==(const EndpointDescription&) const = default;
};

// The session a call belongs to, as its caller states it. The client turns it,
// with one snapshot of the session store, into the binding the call is held to.
struct EndpointBinding {
    // The account the caller named; none: the account stored when the call starts.
    std::optional<std::string> accountId;
    // The session the request belongs to although it carries no token (the refresh).
    std::optional<std::string> sessionFingerprint;
    // For an operation bound to the session generation: the one to hold to;
    // none: the one current when the call starts.
    std::optional<SessionGeneration> generation;

    bool operator==(const EndpointBinding&) const = default;
};

// What one call of an operation carries besides the operation's fixed facts.
struct EndpointCall {
    std::optional<std::string> pathValue;  // as given; encoded into the path's "{}"
    std::vector<QueryItem> queryItems;
    std::optional<EndpointBody> body;
    std::optional<std::string> idempotencyKey;
    std::optional<std::string> ifNoneMatch;
    std::optional<std::string> hostOverride;  // sent there over https instead of the base address
    bool quiet = false;                       // emits no session event even where the operation does
    EndpointBinding binding;
};

// One call of one operation, without the type of its response record. The path
// value is encoded once here; one that cannot be encoded leaves no path, and
// nothing is sent for such a call.
class AnyEndpoint {
public:
    AnyEndpoint(const EndpointDescription& description, EndpointCall call);

    const EndpointDescription& description() const { return description_; }
    const EndpointCall& call() const { return call_; }

    std::string_view operationId() const { return description_.operationId; }
    // The encoded path; none when the path value was refused.
    const std::optional<std::string>& path() const { return path_; }
    // The path for messages: the encoded path, or the fixed part before a refused value.
    std::string displayPath() const;
    bool broadcastsSessionEvents() const { return description_.broadcastsSessionEvents && !call_.quiet; }
    EndpointDescriptor descriptor() const;

    // Percent-encodes one path parameter: everything but the characters a URL
    // path allows, less "/", ";", "?" and "#". None when the text is not valid
    // UTF-8 or is "." or "..": such a value is refused, never placed in a path raw.
    static std::optional<std::string> encodePathSegment(std::string_view value);

private:
    EndpointDescription description_;
    EndpointCall call_;
    std::optional<std::string> path_;
};

// An operation whose reply's "data" reads as `Response`.
template <class Response>
class Endpoint : public AnyEndpoint {
public:
    using ResponseType = Response;
    Endpoint(const EndpointDescription& description, EndpointCall call) : AnyEndpoint(description, std::move(call)) {}
};

// The result of a conditional request: the record with the reply's entity tag,
// or "not modified".
template <class T>
class APIResult {
public:
    static APIResult value(T record, std::optional<std::string> etag) {
        APIResult result;
        result.value_ = std::move(record);
        result.etag_ = std::move(etag);
        return result;
    }
    static APIResult notModified() { return APIResult(); }

    bool isNotModified() const { return !value_.has_value(); }
    const T& record() const& { return *value_; }
    T&& record() && { return std::move(*value_); }
    const std::optional<std::string>& etag() const { return etag_; }

private:
    std::optional<T> value_;
    std::optional<std::string> etag_;
};

// The names of the headers the client writes and reads.
namespace HTTPHeader {
inline constexpr const char* deviceId = "X-Device-Id";
inline constexpr const char* platform = "X-Platform";
inline constexpr const char* appVersion = "X-App-Version";
inline constexpr const char* appBuild = "X-App-Build";
inline constexpr const char* osVersion = "X-OS-Version";
inline constexpr const char* acceptLanguage = "Accept-Language";
inline constexpr const char* requestId = "X-Request-Id";
inline constexpr const char* contentType = "Content-Type";
inline constexpr const char* accept = "Accept";
inline constexpr const char* authorization = "Authorization";
inline constexpr const char* idempotencyKey = "Idempotency-Key";
inline constexpr const char* ifNoneMatch = "If-None-Match";
inline constexpr const char* timestamp = "X-Timestamp";
inline constexpr const char* nonce = "X-Nonce";
inline constexpr const char* signature = "X-Signature";
inline constexpr const char* serverTime = "X-Server-Time";
inline constexpr const char* retryAfter = "Retry-After";
inline constexpr const char* etag = "ETag";
}  // namespace HTTPHeader

}  // namespace qiv
