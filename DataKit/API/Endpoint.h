#pragma once

#include "CoreKit/JSONCoding.h"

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

// Everything about one backend operation but the type of its response record.
// Factories state every field (designated initializers, none left out).
struct EndpointSpec {
    std::string operationId;
    HTTPMethod method = HTTPMethod::Get;
    std::string path;  // already percent-encoded, beginning with "/"
    std::optional<std::string> hostOverride;
    std::vector<QueryItem> queryItems;
    std::optional<EndpointBody> body;
    EndpointAuth auth = EndpointAuth::None;
    EndpointSigning signing = EndpointSigning::None;
    std::optional<std::string> idempotencyKey;
    bool expectsNotModified = false;
    std::optional<std::string> ifNoneMatch;
    bool preservesResponseKeys = false;
    bool broadcastsSessionEvents = false;
    bool allowsTokenRefresh = false;
    std::optional<std::string> boundSessionFingerprint;
    std::optional<std::string> boundAccountId;
    std::optional<double> timeoutInterval;
    bool bindsAuthenticationGeneration = false;
    std::optional<std::uint64_t> boundAuthenticationGeneration;
    // A path value could not be encoded: no URL is built and nothing is sent.
    bool pathRefused = false;

    EndpointDescriptor descriptor() const;

    // Percent-encodes one path parameter: everything but the characters a URL
    // path allows, less "/", ";", "?" and "#". None when the text is not valid
    // UTF-8 or is "." or "..": such a value is refused, never placed in a path raw.
    static std::optional<std::string> encodePathSegment(std::string_view value);
};

// An operation whose reply's "data" reads as `Response`.
template <class Response>
struct Endpoint : EndpointSpec {
    using ResponseType = Response;
    Endpoint() = default;
    explicit Endpoint(EndpointSpec endpointSpec) : EndpointSpec(std::move(endpointSpec)) {}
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
