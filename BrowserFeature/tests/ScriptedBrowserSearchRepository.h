#pragma once

#include "CoreKit/Async/OneShot.h"
#include "DomainKit/Browser/BrowserSearchRepository.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

// Every call waits until the test answers it. A cancelled token ends the
// wait with CancelledError, unless `ignoresCancellation` is set: then the
// call answers whatever the test gives it, however late.
class ScriptedBrowserSearchRepository final : public BrowserSearchRepository {
public:
    struct SearchCall {
        std::string query;
        std::int64_t page;
        bool ai;
        std::string accountId;
        OneShot<std::optional<BrowserSearchResult>> reply{std::nullopt};
    };
    struct SuggestCall {
        std::string query;
        std::string accountId;
        OneShot<std::optional<std::vector<std::string>>> reply{std::nullopt};
    };

    std::vector<SearchCall> searches;
    std::vector<SuggestCall> suggestions;
    bool ignoresCancellation = false;

    QCoro::Task<BrowserSearchResult> search(std::string query, std::int64_t page, bool ai, std::string accountId,
                                            CancelToken token) override {
        SearchCall call{std::move(query), page, ai, std::move(accountId)};
        const auto reply = call.reply;
        searches.push_back(std::move(call));
        auto answer = co_await reply.wait(ignoresCancellation ? CancelToken() : token);
        if (!answer) throw CancelledError();
        co_return std::move(*answer);
    }

    QCoro::Task<std::vector<std::string>> suggest(std::string query, std::string accountId,
                                                  CancelToken token) override {
        SuggestCall call{std::move(query), std::move(accountId)};
        const auto reply = call.reply;
        suggestions.push_back(std::move(call));
        auto answer = co_await reply.wait(ignoresCancellation ? CancelToken() : token);
        if (!answer) throw CancelledError();
        co_return std::move(*answer);
    }
};

}  // namespace qiv::test
