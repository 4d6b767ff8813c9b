#include "DataKit/Records/AccountRecords.h"

namespace qiv {

void UserProfileDTO::encode(JSONObjectWriter& writer) const {
    writer.field("uid", uid)
        .field("displayId", displayId)
        .field("email", email)
        .field("emailBound", emailBound)
        .field("status", status)
        .field("createdAt", createdAt)
        .field("pinned", pinned);
}

UserProfileDTO UserProfileDTO::decode(const JSONObjectReader& reader) {
    UserProfileDTO record;
    record.uid = reader.required<std::string>("uid");
    record.displayId = reader.optional<std::string>("displayId");
    record.email = reader.optional<std::string>("email");
    record.emailBound = reader.required<bool>("emailBound");
    record.status = reader.required<std::string>("status");
    record.createdAt = reader.required<Date>("createdAt");
    record.pinned = reader.optional<PinnedScopeDTO>("pinned");
    return record;
}

}  // namespace qiv
