#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qiv {

using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of the first header called `name`, compared without regard to case.
std::optional<std::string> findHeader(const HTTPHeaders& headers, std::string_view name);

// One fully built request, as the API client hands it to a transport.
struct HTTPRequest {
    std::string method;  // "GET", "POST", "PUT", "DELETE"
    QUrl url;
    HTTPHeaders headers;  // in the order they are sent
    std::optional<std::string> body;
    double timeoutSeconds = 20;  // idle time between data

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

// Every HTTP status comes back as a reply; only a failed exchange throws.
struct HTTPReply {
    int status = 0;
    HTTPHeaders headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

// A failed exchange (no reply at all). Cancellation is CancelledError instead.
class TransportError : public std::runtime_error {
public:
    enum class Kind {
        Timeout,
        CannotConnect,
        HostNotFound,
        SecureConnectionFailed,
        BadServerResponse,
        InvalidRequest,  // bad or unsupported URL: nothing left the device
        ReplyTooLarge,   // the body passed HTTPTransport::maxReplyBytes; the rest was not read
        Other,
    };
    TransportError(Kind kind, std::string description) : std::runtime_error(std::move(description)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Sends one request. Implementations add no retries, logging or mapping.
class HTTPTransport {
public:
    // The largest reply body a transport accepts. API replies are JSON of a few
    // kilobytes up to some hundreds; a body this large comes only from a broken
    // or hostile server, and reading it whole would take its size in memory
    // several times over.
    static constexpr std::int64_t maxReplyBytes = 8 * 1024 * 1024;

    virtual ~HTTPTransport() = default;
    // Throws TransportError for a failed exchange and CancelledError when
    // `token` is cancelled first (the request is aborted).
    virtual QCoro::Task<HTTPReply> send(HTTPRequest request, CancelToken token = {}) = 0;
};

}  // namespace qiv
