#include "DataKit/Records/InvitationRecords.h"

namespace qiv {

OperationsInviteDTO OperationsInviteDTO::decode(const JSONObjectReader& reader) {
    OperationsInviteDTO record;
    record.code = reader.required<std::string>("code");
    record.invitedCount = reader.required<std::int64_t>("invitedCount");
    record.countCapped = reader.required<bool>("countCapped");
    record.campaigns = reader.required<std::vector<OperationsContentItemDTO>>("campaigns");
    return record;
}

void OperationsInviteBindRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("code", code);
}

OperationsInviteBindResultDTO OperationsInviteBindResultDTO::decode(const JSONObjectReader& reader) {
    OperationsInviteBindResultDTO record;
    record.bound = reader.required<bool>("bound");
    return record;
}

OperationsInviteClaimResultDTO OperationsInviteClaimResultDTO::decode(const JSONObjectReader& reader) {
    OperationsInviteClaimResultDTO record;
    record.awardedSeconds = reader.required<std::int64_t>("awardedSeconds");
    return record;
}

}  // namespace qiv
