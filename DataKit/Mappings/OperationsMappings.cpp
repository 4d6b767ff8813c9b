#include "DataKit/Mappings/OperationsMappings.h"

#include <vector>

namespace qiv {
namespace {

template <class Record>
auto toDomainList(const std::vector<Record>& records) {
    std::vector<decltype(toDomain(records.front()))> result;
    result.reserve(records.size());
    for (const auto& record : records) result.push_back(toDomain(record));
    return result;
}

}  // namespace

OperationsNoticeCategory operationsNoticeCategory(const std::optional<std::string>& word) {
    return noticeCategoryFromWire(word);
}

OperationsTicketMessage::Role operationsTicketRole(const std::string& word) {
    return OperationsTicketMessage::Role::fromWire(word);
}

OperationsContent toDomain(const OperationsContentItemDTO& record) {
    const auto& data = record.data;
    return OperationsContent{
        .id = record.id,
        .version = record.version,
        .updatedAt = record.updatedAt,
        .title = data.title,
        .body = data.body,
        .startsAt = data.startsAt,
        .endsAt = data.endsAt,
        .sort = data.sort,
        .link = data.link,
        .read = data.read,
        .rewardDays = data.rewardDays,
        .category = operationsNoticeCategory(data.category),
    };
}

OperationsContentPage toDomain(const OperationsContentPageDTO& record) {
    return OperationsContentPage{.items = toDomainList(record.items), .nextCursor = record.nextCursor};
}

OperationsTicket toDomain(const OperationsTicketDTO& record) {
    OperationsTicket ticket{
        .id = record.id,
        .version = record.version,
        .updatedAt = record.updatedAt,
        .title = record.data.title,
        .status = record.data.status,
        .messages = {},
    };
    ticket.messages.reserve(record.data.messages.size());
    for (const auto& message : record.data.messages) {
        ticket.messages.push_back(OperationsTicketMessage{
            .role = operationsTicketRole(message.role),
            .text = message.text,
            .at = message.at,
        });
    }
    return ticket;
}

OperationsTicketPage toDomain(const OperationsTicketPageDTO& record) {
    return OperationsTicketPage{.items = toDomainList(record.items), .nextCursor = record.nextCursor};
}

OperationsTicketWriteResult toDomain(const OperationsTicketWriteResultDTO& record) {
    return OperationsTicketWriteResult{.id = record.id, .status = record.status};
}

OperationsInvite toDomain(const OperationsInviteDTO& record) {
    return OperationsInvite{
        .code = record.code,
        .invitedCount = record.invitedCount,
        .countCapped = record.countCapped,
        .campaigns = toDomainList(record.campaigns),
    };
}

}  // namespace qiv
