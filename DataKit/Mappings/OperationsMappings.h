#pragma once

#include "DataKit/Records/InvitationRecords.h"
#include "DataKit/Records/OperationsRecords.h"
#include "DataKit/Records/TicketRecords.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsContentPage.h"
#include "DomainKit/Operations/OperationsInvite.h"
#include "DomainKit/Operations/OperationsNoticeCategory.h"
#include "DomainKit/Operations/OperationsTicket.h"
#include "DomainKit/Operations/OperationsTicketPage.h"
#include "DomainKit/Operations/OperationsTicketWriteResult.h"

#include <optional>
#include <string>

// From the operations wire records to the support centre's values. Pure and
// total: every field is copied as sent, lists keep the server's order, and a
// word the tables do not know falls back instead of failing.
namespace qiv {

// "activity", "node", "security", "update", "system" exactly; any other word
// and a missing category give `System`.
OperationsNoticeCategory operationsNoticeCategory(const std::optional<std::string>& word);
// "user" and "support" exactly; any other word, the empty one included, gives
// `other` carrying that word.
OperationsTicketMessage::Role operationsTicketRole(const std::string& word);

// The item and its data flattened; the data's status is dropped.
OperationsContent toDomain(const OperationsContentItemDTO& record);
OperationsContentPage toDomain(const OperationsContentPageDTO& record);
OperationsTicket toDomain(const OperationsTicketDTO& record);
OperationsTicketPage toDomain(const OperationsTicketPageDTO& record);
OperationsTicketWriteResult toDomain(const OperationsTicketWriteResultDTO& record);
OperationsInvite toDomain(const OperationsInviteDTO& record);

}  // namespace qiv
