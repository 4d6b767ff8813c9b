#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>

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
    virtual ~HTTPTransport() = default;
    // Throws TransportError for a failed exchange and CancelledError when
    // `token` is cancelled first (the request is aborted).
    virtual QCoro::Task<HTTPReply> send(HTTPRequest request, CancelToken token = {}) = 0;
};

}  // namespace qiv
