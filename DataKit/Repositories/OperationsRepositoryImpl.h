#pragma once

#include "DomainKit/Operations/OperationsRepository.h"

namespace qiv {

class APIClient;

// The operations port over the backend. Each operation is one send through
// the client, bound to the session stored when it starts; the client's errors
// reach the caller unchanged, with no retry, wrapping or log line added here.
// Holds nothing but the client, which must outlive it; operations may run
// concurrently.
class OperationsRepositoryImpl final : public OperationsRepository {
public:
    explicit OperationsRepositoryImpl(APIClient& client) : client_(client) {}

    QCoro::Task<OperationsContentPage> content(OperationsContentKind kind, std::string after,
                                               CancelToken token = {}) override;
    QCoro::Task<void> readNotice(std::string noticeId, std::string idempotencyKey, CancelToken token = {}) override;
    QCoro::Task<OperationsTicketPage> tickets(std::string after, CancelToken token = {}) override;
    QCoro::Task<OperationsTicketWriteResult> writeTicket(std::optional<std::string> ticketId,
                                                         std::optional<std::string> title, std::string text,
                                                         std::string idempotencyKey, CancelToken token = {}) override;
    QCoro::Task<OperationsInvite> invite(CancelToken token = {}) override;
    QCoro::Task<void> bindInvite(std::string code, std::string idempotencyKey, CancelToken token = {}) override;
    QCoro::Task<std::int64_t> claimInvite(std::string idempotencyKey, CancelToken token = {}) override;

private:
    APIClient& client_;
};

}  // namespace qiv
