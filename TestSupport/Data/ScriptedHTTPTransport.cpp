#include "TestSupport/Data/ScriptedHTTPTransport.h"

#include <gtest/gtest.h>

namespace qiv::test {

HeldReply::HeldReply(HTTPReply reply) : reply_(std::move(reply)) {}

void HeldReply::release() {
    released_.resolve(true);
}

void HeldReply::fail(TransportError error) {
    released_.fail(std::move(error));
}

bool HeldReply::isWaiting() const {
    std::lock_guard guard(lock_);
    return waiting_;
}

bool HeldReply::wasCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

QCoro::Task<HTTPReply> HeldReply::wait(CancelToken token) {
    {
        std::lock_guard guard(lock_);
        waiting_ = true;
    }
    bool released = false;
    try {
        released = co_await released_.wait(std::move(token));
    } catch (...) {
        std::lock_guard guard(lock_);
        waiting_ = false;
        throw;
    }
    {
        std::lock_guard guard(lock_);
        waiting_ = false;
        cancelled_ = !released;
    }
    if (!released) throw CancelledError();
    HTTPReply reply = reply_;  // a copy: co_return of a member would move it out
    co_return reply;
}

void ScriptedHTTPTransport::enqueue(HTTPReply reply) {
    std::lock_guard guard(lock_);
    outcomes_.emplace_back(std::move(reply));
}

void ScriptedHTTPTransport::enqueueReply(int status, std::string body, HTTPHeaders headers) {
    enqueue(HTTPReply{status, std::move(headers), std::move(body)});
}

void ScriptedHTTPTransport::enqueueError(TransportError error) {
    std::lock_guard guard(lock_);
    outcomes_.emplace_back(std::move(error));
}

std::shared_ptr<HeldReply> ScriptedHTTPTransport::enqueueHeld(HTTPReply reply) {
    auto held = std::make_shared<HeldReply>(std::move(reply));
    std::lock_guard guard(lock_);
    outcomes_.emplace_back(held);
    return held;
}

void ScriptedHTTPTransport::setHandler(Handler handler) {
    std::lock_guard guard(lock_);
    handler_ = std::move(handler);
}

QCoro::Task<HTTPReply> ScriptedHTTPTransport::send(HTTPRequest request, CancelToken token) {
    token.throwIfCancelled();
    std::optional<Outcome> outcome;
    Handler handler;
    std::size_t number = 0;
    {
        std::lock_guard guard(lock_);
        requests_.push_back(request);
        number = requests_.size();
        if (!outcomes_.empty()) {
            outcome = std::move(outcomes_.front());
            outcomes_.pop_front();
        } else {
            handler = handler_;
        }
    }
    if (!outcome) {
        if (handler) co_return handler(request);
        const std::string message = "ScriptedHTTPTransport: nothing scripted for request #" + std::to_string(number) +
                                    ": " + request.method + " " + request.url.toString().toStdString();
        ADD_FAILURE() << message;
        throw UnscriptedRequest(message);
    }
    if (auto* reply = std::get_if<HTTPReply>(&*outcome)) co_return std::move(*reply);
    if (auto* error = std::get_if<TransportError>(&*outcome)) throw *error;
    auto held = std::get<std::shared_ptr<HeldReply>>(*outcome);
    co_return co_await held->wait(std::move(token));
}

std::vector<HTTPRequest> ScriptedHTTPTransport::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::size_t ScriptedHTTPTransport::requestCount() const {
    std::lock_guard guard(lock_);
    return requests_.size();
}

std::size_t ScriptedHTTPTransport::pendingOutcomes() const {
    std::lock_guard guard(lock_);
    return outcomes_.size();
}

}  // namespace qiv::test
