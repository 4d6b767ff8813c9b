#pragma once

#include "CoreKit/JSONCoding.h"
#include "DataKit/Records/AuthRecords.h"

#include <iosfwd>
#include <string>

// The request bodies of the password and e-mail flows. Written only; every field
// is always written, texts exactly as given (the use cases have checked them).
// Descriptions hide passwords, codes and the device key and mask addresses.
namespace qiv {

// The body of changing the signed-in account's password; the reply has no payload.
struct ChangePasswordRequestDTO {
    std::string oldPassword;
    std::string newPassword;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const ChangePasswordRequestDTO&) const = default;
};

// Asks the server to e-mail a verification code before the address is bound.
struct EmailBindCodeRequestDTO {
    std::string email;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const EmailBindCodeRequestDTO&) const = default;
};

// Asks for a password-reset code; sent without authentication.
struct PasswordResetRequestDTO {
    std::string email;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const PasswordResetRequestDTO&) const = default;
};

// Confirms a password reset with the e-mailed code. The confirmation also signs
// this device in (the reply is an AuthResultDTO), so it carries the device's
// description and key like the e-mail login.
struct PasswordResetConfirmRequestDTO {
    std::string email;
    std::string code;
    std::string newPassword;
    DeviceMetaDTO device;
    std::string deviceKey;  // standard Base64 of the 32-byte device key

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const PasswordResetConfirmRequestDTO&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ChangePasswordRequestDTO& record);
std::ostream& operator<<(std::ostream& out, const EmailBindCodeRequestDTO& record);
std::ostream& operator<<(std::ostream& out, const PasswordResetRequestDTO& record);
std::ostream& operator<<(std::ostream& out, const PasswordResetConfirmRequestDTO& record);

}  // namespace qiv
