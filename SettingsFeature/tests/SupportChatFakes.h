#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/OneShot.h"
#include "DomainKit/Browser/BrowserAssistRepository.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace qiv::test {

// The assist service: every call waits until the test answers it, and stops
// with a cancellation when its token is cancelled first.
class SupportChatFakeAssist final : public BrowserAssistRepository {
public:
    struct Call {
        BrowserAssistRequest request;
        std::optional<std::string> accountId;
        OneShot<std::string> reply;
        bool cancelled = false;
        bool ended = false;
    };

    QCoro::Task<std::string> assist(BrowserAssistRequest request, CancelToken token) override {
        co_return co_await wait(std::move(request), std::nullopt, std::move(token));
    }
    QCoro::Task<std::string> assist(BrowserAssistRequest request, std::string accountId, CancelToken token) override {
        co_return co_await wait(std::move(request), std::move(accountId), std::move(token));
    }

    std::deque<std::shared_ptr<Call>> calls;

private:
    QCoro::Task<std::string> wait(BrowserAssistRequest request, std::optional<std::string> accountId,
                                  CancelToken token) {
        auto call = std::make_shared<Call>(
            Call{std::move(request), std::move(accountId), OneShot<std::string>(), false, false});
        calls.push_back(call);
        OneShot<std::string> reply = call->reply;
        std::string text;
        try {
            text = co_await reply.wait(token);
        } catch (...) {
            call->ended = true;
            throw;
        }
        call->ended = true;
        if (token.isCancelled()) {
            call->cancelled = true;
            throw CancelledError();
        }
        co_return text;
    }
};

}  // namespace qiv::test
