#include "DataKit/Records/ChannelRecords.h"

namespace qiv {

ChannelDTO ChannelDTO::decode(const JSONObjectReader& reader) {
    ChannelDTO record;
    record.channelCode = reader.required<std::string>("channel_code");
    record.method = reader.required<std::string>("method");
    record.boundAt = reader.optional<Date>("bound_at");
    return record;
}

void ChannelBindDTO::encode(JSONObjectWriter& writer) const {
    writer.field("channel_code", channelCode).field("ticket", ticket);
}

}  // namespace qiv
