#pragma once

#include "CoreKit/Async/Clock.h"
#include "DataKit/API/HTTPTransport.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace qiv {

// The one real transport, over a network access manager of its own that keeps
// nothing: no cache, no cookies (none stored, none sent), no redirects followed
// (a 3xx is a reply like any other) and no waiting for connectivity. Every HTTP
// status comes back as a reply.
//
// Two limits end a request with TransportError::Kind::Timeout: the idle limit,
// `HTTPRequest::timeoutSeconds` without any data moving either way (20 s when
// that is not a positive number), and the whole-transfer limit given here.
// Both run on `sleeper`, which must outlive every send.
//
// A body longer than HTTPTransport::maxReplyBytes ends the request with
// TransportError::Kind::ReplyTooLarge as soon as its Content-Length announces
// it or the bytes received pass it; the rest is never read. Qt holds at most a
// small read buffer of a reply beside what the transport took, so however fast
// a server sends, a reply costs about the cap at most.
//
// Used only from the thread that created it. Destroying it ends the requests
// still in flight with TransportError::Kind::Other.
class NetworkAccessTransport final : public HTTPTransport {
public:
    static constexpr std::chrono::seconds defaultTransferLimit{60};
    static constexpr std::chrono::seconds defaultIdleLimit{20};

    // A limit of zero or less means no whole-transfer limit.
    explicit NetworkAccessTransport(Sleeper& sleeper, Nanoseconds transferLimit = defaultTransferLimit);
    ~NetworkAccessTransport() override;
    NetworkAccessTransport(const NetworkAccessTransport&) = delete;
    NetworkAccessTransport& operator=(const NetworkAccessTransport&) = delete;

    // Sends the method, the headers in their order and the body as given. A
    // request that cannot be sent safely (a URL other than http or https, a
    // method or header with characters that would break the request) fails
    // with TransportError before anything goes out. Descriptions of failures
    // never contain header values or the body.
    QCoro::Task<HTTPReply> send(HTTPRequest request, CancelToken token = {}) override;

private:
    Sleeper& sleeper_;
    Nanoseconds transferLimit_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace qiv
