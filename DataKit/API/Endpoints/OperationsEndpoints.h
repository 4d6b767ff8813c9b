#pragma once

#include "DataKit/API/Endpoint.h"
#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/Records/InvitationRecords.h"
#include "DataKit/Records/OperationsRecords.h"
#include "DataKit/Records/TicketRecords.h"

#include <optional>
#include <string>

namespace qiv::APIEndpoints {

// The operations of operations content, notices, support tickets and invitations, one factory each. A factory only
// places its arguments; it does no input or output and reads no state.

using OptionalText = std::optional<std::string>;

Endpoint<OperationsContentPageDTO> getOperationsContent(const std::string& kind, OptionalText after);
Endpoint<OperationsNoticeReadResultDTO> readOperationsNotice(const std::string& noticeId,
                                                             const std::string& idempotencyKey);
Endpoint<OperationsTicketPageDTO> listOperationsTickets(OptionalText after);
Endpoint<OperationsTicketWriteResultDTO> writeOperationsTicket(OperationsTicketWriteRequestDTO body,
                                                               const std::string& idempotencyKey);
Endpoint<OperationsInviteDTO> getOperationsInvite();
Endpoint<OperationsInviteClaimResultDTO> claimOperationsInvite(const std::string& idempotencyKey);
Endpoint<OperationsInviteBindResultDTO> bindOperationsInvite(OperationsInviteBindRequestDTO body,
                                                             const std::string& idempotencyKey);

}  // namespace qiv::APIEndpoints
