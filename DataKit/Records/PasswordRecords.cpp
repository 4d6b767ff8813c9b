#include "DataKit/Records/PasswordRecords.h"

#include "CoreKit/Log.h"

#include <ostream>

namespace qiv {

void ChangePasswordRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("oldPassword", oldPassword).field("newPassword", newPassword);
}

void EmailBindCodeRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("email", email);
}

void PasswordResetRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("email", email);
}

void PasswordResetConfirmRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("email", email)
        .field("code", code)
        .field("newPassword", newPassword)
        .field("device", device)
        .field("deviceKey", deviceKey);
}

std::ostream& operator<<(std::ostream& out, const ChangePasswordRequestDTO&) {
    return out << "ChangePasswordRequestDTO{oldPassword: " << Log::redactedText
               << ", newPassword: " << Log::redactedText << '}';
}

std::ostream& operator<<(std::ostream& out, const EmailBindCodeRequestDTO& record) {
    return out << "EmailBindCodeRequestDTO{email: " << Log::maskEmail(record.email) << '}';
}

std::ostream& operator<<(std::ostream& out, const PasswordResetRequestDTO& record) {
    return out << "PasswordResetRequestDTO{email: " << Log::maskEmail(record.email) << '}';
}

std::ostream& operator<<(std::ostream& out, const PasswordResetConfirmRequestDTO& record) {
    return out << "PasswordResetConfirmRequestDTO{email: " << Log::maskEmail(record.email)
               << ", code: " << Log::redactedText << ", newPassword: " << Log::redactedText
               << ", device: " << record.device << ", deviceKey: " << Log::redactedText << '}';
}

}  // namespace qiv
