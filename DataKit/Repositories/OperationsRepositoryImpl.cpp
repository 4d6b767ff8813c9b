#include "DataKit/Repositories/OperationsRepositoryImpl.h"

#include "DataKit/API/APIClient.h"
#include "DataKit/API/Endpoints/OperationsEndpoints.h"
#include "DataKit/Mappings/OperationsMappings.h"

#include <utility>

// None of these endpoints is conditional, so every call goes through `send`:
// the entity tag is dropped and a not-modified answer is a decoding failure.
// The idempotency key lives in the one endpoint a call builds, so every resend
// the client makes within the call carries the caller's key unchanged.
namespace qiv {

QCoro::Task<OperationsContentPage> OperationsRepositoryImpl::content(OperationsContentKind kind, std::string after,
                                                                     CancelToken token) {
    // An empty cursor is the first page: the factory then sends no "after".
    auto endpoint = APIEndpoints::getOperationsContent(std::string(toWire(kind)), std::move(after));
    co_return toDomain(co_await client_.send(std::move(endpoint), std::move(token)));
}

QCoro::Task<void> OperationsRepositoryImpl::readNotice(std::string noticeId, std::string idempotencyKey,
                                                       CancelToken token) {
    auto endpoint = APIEndpoints::readOperationsNotice(noticeId, idempotencyKey);
    // A success envelope is the receipt; its "read" flag adds nothing.
    static_cast<void>(co_await client_.send(std::move(endpoint), std::move(token)));
}

QCoro::Task<OperationsTicketPage> OperationsRepositoryImpl::tickets(std::string after, CancelToken token) {
    auto endpoint = APIEndpoints::listOperationsTickets(std::move(after));
    co_return toDomain(co_await client_.send(std::move(endpoint), std::move(token)));
}

QCoro::Task<OperationsTicketWriteResult> OperationsRepositoryImpl::writeTicket(std::optional<std::string> ticketId,
                                                                               std::optional<std::string> title,
                                                                               std::string text,
                                                                               std::string idempotencyKey,
                                                                               CancelToken token) {
    // An append never sends a title, whatever the caller passed.
    auto body = OperationsTicketWriteRequestDTO::make(std::move(ticketId), std::move(title), std::move(text));
    auto endpoint = APIEndpoints::writeOperationsTicket(std::move(body), idempotencyKey);
    co_return toDomain(co_await client_.send(std::move(endpoint), std::move(token)));
}

QCoro::Task<OperationsInvite> OperationsRepositoryImpl::invite(CancelToken token) {
    co_return toDomain(co_await client_.send(APIEndpoints::getOperationsInvite(), std::move(token)));
}

QCoro::Task<void> OperationsRepositoryImpl::bindInvite(std::string code, std::string idempotencyKey,
                                                       CancelToken token) {
    auto endpoint = APIEndpoints::bindOperationsInvite(OperationsInviteBindRequestDTO{std::move(code)}, idempotencyKey);
    // A success envelope means bound; its "bound" flag adds nothing.
    static_cast<void>(co_await client_.send(std::move(endpoint), std::move(token)));
}

QCoro::Task<std::int64_t> OperationsRepositoryImpl::claimInvite(std::string idempotencyKey, CancelToken token) {
    auto endpoint = APIEndpoints::claimOperationsInvite(idempotencyKey);
    co_return (co_await client_.send(std::move(endpoint), std::move(token))).awardedSeconds;
}

}  // namespace qiv
