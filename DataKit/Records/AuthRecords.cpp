#include "DataKit/Records/AuthRecords.h"

#include "CoreKit/DeviceInfo.h"
#include "CoreKit/Log.h"

#include <ostream>
#include <string>
#include <string_view>

namespace qiv {

namespace {

// A required token, refused when longer than maxTokenBytes. The description
// gives the length only, never the token.
std::string readToken(const JSONObjectReader& reader, std::string_view name) {
    std::string token = reader.required<std::string>(name);
    if (token.size() > maxTokenBytes) {
        JSONDecodingError error(
            JSONDecodingError::Kind::dataCorrupted,
            "令牌过长：" + std::to_string(token.size()) + " 字节，上限 " + std::to_string(maxTokenBytes) + " 字节");
        error.prependKey(name);
        throw error;
    }
    return token;
}

}  // namespace

DeviceMetaDTO DeviceMetaDTO::current() {
    return {DeviceInfo::modelIdentifier(), DeviceInfo::osVersion()};
}

void DeviceMetaDTO::encode(JSONObjectWriter& writer) const {
    writer.field("model", model).field("osVersion", osVersion);
}

DeviceMetaDTO DeviceMetaDTO::decode(const JSONObjectReader& reader) {
    DeviceMetaDTO record;
    record.model = reader.required<std::string>("model");
    record.osVersion = reader.required<std::string>("osVersion");
    return record;
}

void DeviceAuthRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("device", device).field("deviceKey", deviceKey);
}

void LoginRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("email", email).field("password", password).field("device", device).field("deviceKey", deviceKey);
}

void RefreshRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("refreshToken", refreshToken);
}

TokenPairDTO TokenPairDTO::decode(const JSONObjectReader& reader) {
    TokenPairDTO record;
    record.accessToken = readToken(reader, "accessToken");
    record.accessExpiresAt = reader.required<Date>("accessExpiresAt");
    record.refreshToken = readToken(reader, "refreshToken");
    record.refreshExpiresAt = reader.required<Date>("refreshExpiresAt");
    return record;
}

AuthResultDTO AuthResultDTO::decode(const JSONObjectReader& reader) {
    AuthResultDTO record;
    record.accessToken = readToken(reader, "accessToken");
    record.accessExpiresAt = reader.required<Date>("accessExpiresAt");
    record.refreshToken = readToken(reader, "refreshToken");
    record.refreshExpiresAt = reader.required<Date>("refreshExpiresAt");
    record.user = reader.required<UserProfileDTO>("user");
    record.isNewAccount = reader.required<bool>("isNewAccount");
    return record;
}

std::ostream& operator<<(std::ostream& out, const DeviceMetaDTO& record) {
    return out << "DeviceMetaDTO{model: " << record.model << ", osVersion: " << record.osVersion << '}';
}

std::ostream& operator<<(std::ostream& out, const DeviceAuthRequestDTO& record) {
    return out << "DeviceAuthRequestDTO{device: " << record.device << ", deviceKey: " << Log::redactedText << '}';
}

std::ostream& operator<<(std::ostream& out, const LoginRequestDTO& record) {
    return out << "LoginRequestDTO{email: " << Log::maskEmail(record.email) << ", password: " << Log::redactedText
               << ", device: " << record.device << ", deviceKey: " << Log::redactedText << '}';
}

std::ostream& operator<<(std::ostream& out, const RefreshRequestDTO&) {
    return out << "RefreshRequestDTO{refreshToken: " << Log::redactedText << '}';
}

std::ostream& operator<<(std::ostream& out, const TokenPairDTO& record) {
    return out << "TokenPairDTO{accessToken: " << Log::redactedText
               << ", accessExpiresAt: " << JSONCoding::formatDate(record.accessExpiresAt)
               << ", refreshToken: " << Log::redactedText
               << ", refreshExpiresAt: " << JSONCoding::formatDate(record.refreshExpiresAt) << '}';
}

std::ostream& operator<<(std::ostream& out, const AuthResultDTO& record) {
    return out << "AuthResultDTO{accessToken: " << Log::redactedText
               << ", accessExpiresAt: " << JSONCoding::formatDate(record.accessExpiresAt)
               << ", refreshToken: " << Log::redactedText
               << ", refreshExpiresAt: " << JSONCoding::formatDate(record.refreshExpiresAt) << ", user: " << record.user
               << ", isNewAccount: " << record.isNewAccount << '}';
}

}  // namespace qiv
