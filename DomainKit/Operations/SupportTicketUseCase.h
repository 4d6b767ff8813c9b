#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Operations/OperationsRepository.h"
#include "DomainKit/Operations/OperationsTicketPage.h"
#include "DomainKit/Operations/OperationsTicketWriteResult.h"
#include "DomainKit/Operations/TicketSubmission.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The user's tickets and writing to them. No state beyond its field; the
// repository must outlive every call.
class SupportTicketUseCase {
public:
    explicit SupportTicketUseCase(OperationsRepository& operations) : operations_(operations) {}

    QCoro::Task<OperationsTicketPage> list(std::string after, CancelToken token = {}) const;

    // Checks the message (refused input: DomainError::validation with the
    // reason's text and no reason, nothing sent), then sends the trimmed
    // title and text with the submission's current key; when appending no
    // title is sent. A 3912 answer renews the key before it is thrown on;
    // every other failure keeps it, so the next send is a retry. The
    // submission is held for the length of the send.
    QCoro::Task<OperationsTicketWriteResult> submit(std::shared_ptr<TicketSubmission> submission,
                                                    std::optional<std::string> title, std::string text,
                                                    CancelToken token = {}) const;

private:
    OperationsRepository& operations_;
};

}  // namespace qiv
