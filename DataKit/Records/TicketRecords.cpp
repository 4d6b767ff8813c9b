#include "DataKit/Records/TicketRecords.h"

#include <utility>

namespace qiv {

OperationsTicketMessageDTO OperationsTicketMessageDTO::decode(const JSONObjectReader& reader) {
    OperationsTicketMessageDTO record;
    record.role = reader.required<std::string>("role");
    record.text = reader.required<std::string>("text");
    record.at = reader.required<Date>("at");
    return record;
}

OperationsTicketDataDTO OperationsTicketDataDTO::decode(const JSONObjectReader& reader) {
    OperationsTicketDataDTO record;
    record.title = reader.required<std::string>("title");
    record.status = reader.required<std::string>("status");
    record.messages = reader.required<std::vector<OperationsTicketMessageDTO>>("messages");
    return record;
}

OperationsTicketDTO OperationsTicketDTO::decode(const JSONObjectReader& reader) {
    OperationsTicketDTO record;
    record.id = reader.required<std::string>("id");
    record.version = reader.required<std::int64_t>("version");
    record.updatedAt = reader.required<Date>("updatedAt");
    record.data = reader.required<OperationsTicketDataDTO>("data");
    return record;
}

OperationsTicketPageDTO OperationsTicketPageDTO::decode(const JSONObjectReader& reader) {
    OperationsTicketPageDTO record;
    record.items = reader.required<std::vector<OperationsTicketDTO>>("items");
    record.nextCursor = reader.required<std::string>("nextCursor");
    return record;
}

OperationsTicketWriteRequestDTO OperationsTicketWriteRequestDTO::make(std::optional<std::string> ticketId,
                                                                      std::optional<std::string> title,
                                                                      std::string text) {
    OperationsTicketWriteRequestDTO record;
    if (ticketId) {
        record.id = std::move(ticketId);  // an existing ticket keeps its title
    } else {
        record.title = std::move(title);
    }
    record.text = std::move(text);
    return record;
}

void OperationsTicketWriteRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("id", id).field("title", title).field("text", text);
}

OperationsTicketWriteResultDTO OperationsTicketWriteResultDTO::decode(const JSONObjectReader& reader) {
    OperationsTicketWriteResultDTO record;
    record.id = reader.required<std::string>("id");
    record.status = reader.required<std::string>("status");
    return record;
}

}  // namespace qiv
