#include "DataKit/API/Endpoints/OperationsEndpoints.h"

#include "DataKit/API/EndpointTable.h"

namespace qiv::APIEndpoints {
namespace {

std::vector<QueryItem> cursor(const OptionalText& after) {
    if (after && !after->empty()) return {{"after", *after}};
    return {};
}

}  // namespace

Endpoint<OperationsContentPageDTO> getOperationsContent(const std::string& kind, OptionalText after) {
    return {EndpointTable::getOperationsContent, {.pathValue = kind, .queryItems = cursor(after)}};
}

Endpoint<OperationsNoticeReadResultDTO> readOperationsNotice(const std::string& noticeId,
                                                             const std::string& idempotencyKey) {
    return {EndpointTable::readOperationsNotice,
            {.pathValue = noticeId, .body = EndpointBody::of(EmptyData{}), .idempotencyKey = idempotencyKey}};
}

Endpoint<OperationsTicketPageDTO> listOperationsTickets(OptionalText after) {
    return {EndpointTable::listOperationsTickets, {.queryItems = cursor(after)}};
}

Endpoint<OperationsTicketWriteResultDTO> writeOperationsTicket(OperationsTicketWriteRequestDTO body,
                                                               const std::string& idempotencyKey) {
    return {EndpointTable::writeOperationsTicket,
            {.body = EndpointBody::of(std::move(body)), .idempotencyKey = idempotencyKey}};
}

Endpoint<OperationsInviteDTO> getOperationsInvite() {
    return {EndpointTable::getOperationsInvite, {}};
}

Endpoint<OperationsInviteClaimResultDTO> claimOperationsInvite(const std::string& idempotencyKey) {
    return {EndpointTable::claimOperationsInvite,
            {.body = EndpointBody::of(EmptyData{}), .idempotencyKey = idempotencyKey}};
}

Endpoint<OperationsInviteBindResultDTO> bindOperationsInvite(OperationsInviteBindRequestDTO body,
                                                             const std::string& idempotencyKey) {
    return {EndpointTable::bindOperationsInvite,
            {.body = EndpointBody::of(std::move(body)), .idempotencyKey = idempotencyKey}};
}

}  // namespace qiv::APIEndpoints
