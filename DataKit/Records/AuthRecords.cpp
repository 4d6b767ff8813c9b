#include "DataKit/Records/AuthRecords.h"

namespace qiv {

TokenPairDTO TokenPairDTO::decode(const JSONObjectReader& reader) {
    TokenPairDTO record;
    record.accessToken = reader.required<std::string>("accessToken");
    record.accessExpiresAt = reader.required<Date>("accessExpiresAt");
    record.refreshToken = reader.required<std::string>("refreshToken");
    record.refreshExpiresAt = reader.required<Date>("refreshExpiresAt");
    return record;
}

AuthResultDTO AuthResultDTO::decode(const JSONObjectReader& reader) {
    AuthResultDTO record;
    record.accessToken = reader.required<std::string>("accessToken");
    record.accessExpiresAt = reader.required<Date>("accessExpiresAt");
    record.refreshToken = reader.required<std::string>("refreshToken");
    record.refreshExpiresAt = reader.required<Date>("refreshExpiresAt");
    record.user = reader.required<UserProfileDTO>("user");
    record.isNewAccount = reader.required<bool>("isNewAccount");
    return record;
}

void RefreshRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("refreshToken", refreshToken);
}

}  // namespace qiv
