#pragma once

#include "CoreKit/Async/OneShot.h"
#include "DataKit/API/HTTPTransport.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qiv::test {

// A reply that a send waits for until the test lets it go.
class HeldReply {
public:
    explicit HeldReply(HTTPReply reply);

    // Completes the waiting send with the reply, or with `error`. Only the
    // first release or failure counts; one that comes before the send reaches
    // it applies as soon as it does.
    void release();
    void fail(TransportError error);

    // A send is suspended on this reply.
    bool isWaiting() const;
    // The waiting send was cancelled (and threw CancelledError).
    bool wasCancelled() const;

private:
    friend class ScriptedHTTPTransport;
    QCoro::Task<HTTPReply> wait(CancelToken token);

    HTTPReply reply_;
    OneShot<bool> released_{false};
    mutable std::mutex lock_;
    bool waiting_ = false;
    bool cancelled_ = false;
};

// Thrown (and reported as a test failure) when a request arrives with nothing
// scripted for it.
class UnscriptedRequest : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An in-memory transport for the API client's tests: every request takes the
// next scripted outcome (a reply, a transport error or a held reply), or goes
// to the handler once the queue is empty. Records every request it was given.
// A request whose token is already cancelled throws CancelledError and is
// neither recorded nor answered, as nothing would have gone out.
class ScriptedHTTPTransport final : public HTTPTransport {
public:
    // May throw (a TransportError, say) to fail the request.
    using Handler = std::function<HTTPReply(const HTTPRequest&)>;

    void enqueue(HTTPReply reply);
    void enqueueReply(int status, std::string body = {}, HTTPHeaders headers = {});
    void enqueueError(TransportError error);
    std::shared_ptr<HeldReply> enqueueHeld(HTTPReply reply);
    void setHandler(Handler handler);

    QCoro::Task<HTTPReply> send(HTTPRequest request, CancelToken token = {}) override;

    std::vector<HTTPRequest> requests() const;
    std::size_t requestCount() const;
    // Scripted outcomes not used yet.
    std::size_t pendingOutcomes() const;

private:
    using Outcome = std::variant<HTTPReply, TransportError, std::shared_ptr<HeldReply>>;

    mutable std::mutex lock_;
    std::deque<Outcome> outcomes_;
    Handler handler_;
    std::vector<HTTPRequest> requests_;
};

}  // namespace qiv::test
