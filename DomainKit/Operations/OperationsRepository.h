#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Operations/OperationsContentKind.h"
#include "DomainKit/Operations/OperationsContentPage.h"
#include "DomainKit/Operations/OperationsInvite.h"
#include "DomainKit/Operations/OperationsTicketPage.h"
#include "DomainKit/Operations/OperationsTicketWriteResult.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// The port of the backend's operations service: notices, FAQs and campaigns,
// support tickets and the invitation. Every operation throws DomainError
// (a reply without a record counts as `decoding`), or CancelledError once
// `token` is cancelled. Writes carry the caller's idempotency key: the same
// key names the same write, so a caller retrying a write passes the key it
// used before, and nothing below the caller ever makes or changes one.
class OperationsRepository {
public:
    virtual ~OperationsRepository() = default;

    // The page of `kind` that follows `after`; an empty cursor asks for the
    // first page. The page's next cursor is empty on the last page.
    virtual QCoro::Task<OperationsContentPage> content(OperationsContentKind kind, std::string after,
                                                       CancelToken token = {}) = 0;
    // Records the notice as read on the server.
    virtual QCoro::Task<void> readNotice(std::string noticeId, std::string idempotencyKey, CancelToken token = {}) = 0;
    // The user's tickets after `after` (empty: the first page), each with its whole conversation.
    virtual QCoro::Task<OperationsTicketPage> tickets(std::string after, CancelToken token = {}) = 0;
    // Without a ticket id, opens a ticket titled `title` with `text` as its first
    // message; with one, appends `text` to that ticket and sends no title.
    // Title and text are sent as given: checking and trimming them is the caller's.
    virtual QCoro::Task<OperationsTicketWriteResult> writeTicket(std::optional<std::string> ticketId,
                                                                 std::optional<std::string> title, std::string text,
                                                                 std::string idempotencyKey,
                                                                 CancelToken token = {}) = 0;
    // The user's own code, invited count and campaigns.
    virtual QCoro::Task<OperationsInvite> invite(CancelToken token = {}) = 0;
    // Binds the inviter's code, sent exactly as given, to the account.
    virtual QCoro::Task<void> bindInvite(std::string code, std::string idempotencyKey, CancelToken token = {}) = 0;
    // Claims the invitation reward; the seconds awarded.
    virtual QCoro::Task<std::int64_t> claimInvite(std::string idempotencyKey, CancelToken token = {}) = 0;
};

}  // namespace qiv
