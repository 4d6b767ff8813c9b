#include "DataKit/Records/OperationsRecords.h"

namespace qiv {

OperationsContentDataDTO OperationsContentDataDTO::decode(const JSONObjectReader& reader) {
    OperationsContentDataDTO record;
    record.title = reader.required<std::string>("title");
    record.body = reader.required<std::string>("body");
    record.status = reader.required<std::string>("status");
    record.startsAt = reader.optional<Date>("startsAt");
    record.endsAt = reader.optional<Date>("endsAt");
    record.sort = reader.optional<std::int64_t>("sort");
    record.link = reader.optional<std::string>("link");
    record.read = reader.optional<bool>("read");
    record.rewardDays = reader.optional<std::int64_t>("rewardDays");
    record.category = reader.optional<std::string>("category");
    return record;
}

OperationsContentItemDTO OperationsContentItemDTO::decode(const JSONObjectReader& reader) {
    OperationsContentItemDTO record;
    record.id = reader.required<std::string>("id");
    record.version = reader.required<std::int64_t>("version");
    record.updatedAt = reader.required<Date>("updatedAt");
    record.data = reader.required<OperationsContentDataDTO>("data");
    return record;
}

OperationsContentPageDTO OperationsContentPageDTO::decode(const JSONObjectReader& reader) {
    OperationsContentPageDTO record;
    record.items = reader.required<std::vector<OperationsContentItemDTO>>("items");
    record.nextCursor = reader.required<std::string>("nextCursor");
    return record;
}

OperationsNoticeReadResultDTO OperationsNoticeReadResultDTO::decode(const JSONObjectReader& reader) {
    OperationsNoticeReadResultDTO record;
    record.read = reader.required<bool>("read");
    return record;
}

}  // namespace qiv
