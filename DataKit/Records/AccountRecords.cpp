#include "DataKit/Records/AccountRecords.h"

#include "CoreKit/Log.h"

#include <ostream>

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

DeviceDTO DeviceDTO::decode(const JSONObjectReader& reader) {
    DeviceDTO record;
    record.deviceId = reader.required<std::string>("deviceId");
    record.platform = reader.required<std::string>("platform");
    record.model = reader.required<std::string>("model");
    record.osVersion = reader.required<std::string>("osVersion");
    record.appVersion = reader.required<std::string>("appVersion");
    record.lastActiveAt = reader.required<Date>("lastActiveAt");
    record.createdAt = reader.required<Date>("createdAt");
    record.isCurrent = reader.required<bool>("isCurrent");
    return record;
}

DeviceListDTO DeviceListDTO::decode(const JSONObjectReader& reader) {
    DeviceListDTO record;
    record.devices = reader.required<std::vector<DeviceDTO>>("devices");
    record.deviceLimit = reader.required<std::int64_t>("deviceLimit");
    return record;
}

void BindEmailRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("email", email).field("password", password).field("code", code);
}

void DeleteAccountRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("confirm", confirm);
}

std::ostream& operator<<(std::ostream& out, const UserProfileDTO& record) {
    out << "UserProfileDTO{uid: " << record.uid << ", displayId: " << record.displayId.value_or("<none>")
        << ", email: " << (record.email ? Log::maskEmail(*record.email) : std::string("<none>"))
        << ", emailBound: " << record.emailBound << ", status: " << record.status
        << ", createdAt: " << JSONCoding::formatDate(record.createdAt)
        << ", pinned: " << (record.pinned ? record.pinned->scope : std::string("<none>")) << '}';
    return out;
}

std::ostream& operator<<(std::ostream& out, const BindEmailRequestDTO& record) {
    out << "BindEmailRequestDTO{email: " << Log::maskEmail(record.email) << ", password: " << Log::redactedText
        << ", code: " << (record.code ? Log::redactedText : "<none>") << '}';
    return out;
}

}  // namespace qiv
