#include "DomainKit/Operations/SupportTicketUseCase.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/OperationsPolicy.h"

namespace qiv {

QCoro::Task<OperationsTicketPage> SupportTicketUseCase::list(std::string after, CancelToken token) const {
    co_return co_await operations_.tickets(std::move(after), std::move(token));
}

QCoro::Task<OperationsTicketWriteResult> SupportTicketUseCase::submit(std::shared_ptr<TicketSubmission> submission,
                                                                      std::optional<std::string> title,
                                                                      std::string text, CancelToken token) const {
    const bool appending = submission->ticketId().has_value();
    if (auto problem = OperationsPolicy::ticketProblem(title, text, appending)) {
        throw DomainError::validation(std::move(*problem));
    }
    std::optional<std::string> sentTitle;
    if (!appending) sentTitle = unicode::trimWhitespace(title.value_or(""));
    std::string sentText = unicode::trimWhitespace(text);
    try {
        co_return co_await operations_.writeTicket(submission->ticketId(), std::move(sentTitle), std::move(sentText),
                                                   submission->idempotencyKey(), std::move(token));
    } catch (const DomainError& error) {
        if (error.kind() == DomainError::Kind::Business &&
            error.serverCode() == OperationsFailure::idempotencyKeyReusedCode) {
            submission->renewKey();
        }
        throw;
    }
}

}  // namespace qiv
