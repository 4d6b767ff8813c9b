#pragma once

// A scripted operations port: it records every call with the key it carried
// and answers from queues of results or failures (an empty queue answers a
// default result).

#include "DomainKit/Operations/OperationsRepository.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qiv::test {

class ScriptedOperationsRepository final : public OperationsRepository {
public:
    struct TicketWrite {
        std::optional<std::string> ticketId;
        std::optional<std::string> title;
        std::string text;
        std::string key;
        bool operator==(const TicketWrite&) const = default;
    };

    // A failure thrown by the next call of that kind, or nothing (success).
    std::deque<std::exception_ptr> ticketFailures;
    std::deque<std::exception_ptr> readFailures;
    std::deque<std::exception_ptr> bindFailures;
    OperationsContentPage contentPage;
    OperationsTicketPage ticketPage;
    OperationsInvite invitation;
    std::int64_t awardedSeconds = 86400;
    // The next ticket writes' results; once empty, "t-<n>" / "open".
    std::deque<OperationsTicketWriteResult> ticketResults;

    std::vector<std::pair<OperationsContentKind, std::string>> contentCalls;
    std::vector<std::pair<std::string, std::string>> readCalls;  // notice id, key
    std::vector<std::string> ticketListCalls;
    std::vector<TicketWrite> writes;
    std::vector<std::pair<std::string, std::string>> bindCalls;  // code, key
    std::vector<std::string> claimKeys;
    int inviteCalls = 0;
    // Awaited by every ticket write after it is recorded, before it answers:
    // a test holds writes in flight with it.
    std::function<QCoro::Task<void>()> beforeTicketAnswer;

    QCoro::Task<OperationsContentPage> content(OperationsContentKind kind, std::string after, CancelToken) override {
        contentCalls.emplace_back(kind, after);
        co_return contentPage;
    }
    QCoro::Task<void> readNotice(std::string noticeId, std::string key, CancelToken) override {
        readCalls.emplace_back(noticeId, key);
        failNext(readFailures);
        co_return;
    }
    QCoro::Task<OperationsTicketPage> tickets(std::string after, CancelToken) override {
        ticketListCalls.push_back(after);
        co_return ticketPage;
    }
    QCoro::Task<OperationsTicketWriteResult> writeTicket(std::optional<std::string> ticketId,
                                                         std::optional<std::string> title, std::string text,
                                                         std::string key, CancelToken) override {
        writes.push_back({ticketId, title, text, key});
        if (beforeTicketAnswer) co_await beforeTicketAnswer();
        failNext(ticketFailures);
        if (!ticketResults.empty()) {
            auto result = ticketResults.front();
            ticketResults.pop_front();
            co_return result;
        }
        co_return OperationsTicketWriteResult{ticketId.value_or("t-" + std::to_string(writes.size())), "open"};
    }
    QCoro::Task<OperationsInvite> invite(CancelToken) override {
        ++inviteCalls;
        co_return invitation;
    }
    QCoro::Task<void> bindInvite(std::string code, std::string key, CancelToken) override {
        bindCalls.emplace_back(code, key);
        failNext(bindFailures);
        co_return;
    }
    QCoro::Task<std::int64_t> claimInvite(std::string key, CancelToken) override {
        claimKeys.push_back(key);
        co_return awardedSeconds;
    }

private:
    static void failNext(std::deque<std::exception_ptr>& failures) {
        if (failures.empty()) return;
        auto failure = failures.front();
        failures.pop_front();
        if (failure) std::rethrow_exception(failure);
    }
};

}  // namespace qiv::test
