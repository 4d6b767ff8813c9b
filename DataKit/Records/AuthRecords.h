#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/AccountRecords.h"

#include <cstddef>
#include <iosfwd>
#include <string>

// The wire records of signing in and of keeping a session alive. Keys are the
// field names; the backend coder turns them into snake case.
//
// Several of these carry secrets (passwords, the device key, tokens). Their
// descriptions (operator<<, also what test output shows) replace every secret
// with "<private>" and mask e-mail addresses.
namespace qiv {

// This device as the sign-in bodies describe it.
struct DeviceMetaDTO {
    std::string model;
    std::string osVersion;

    // The running machine: DeviceInfo's model identifier and OS version. The
    // application builds it once at start-up.
    static DeviceMetaDTO current();

    void encode(JSONObjectWriter& writer) const;
    static DeviceMetaDTO decode(const JSONObjectReader& reader);

    bool operator==(const DeviceMetaDTO&) const = default;
};

// The body of the device sign-in that every installation makes without user input.
struct DeviceAuthRequestDTO {
    DeviceMetaDTO device;
    // The 32-byte device key in standard Base64 with padding (44 characters):
    // DeviceCredentials::deviceKeyBase64().
    std::string deviceKey;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const DeviceAuthRequestDTO&) const = default;
};

// The body of the e-mail login.
struct LoginRequestDTO {
    std::string email;
    std::string password;
    DeviceMetaDTO device;
    std::string deviceKey;  // as in DeviceAuthRequestDTO

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const LoginRequestDTO&) const = default;
};

// The body of the token refresh.
struct RefreshRequestDTO {
    std::string refreshToken;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const RefreshRequestDTO&) const = default;
};

// The longest access or refresh token a reply may carry, in bytes. Real tokens
// are a few hundred bytes. One far longer cannot be kept in the keychain (the
// write fails, and with it every later keychain call of the process), so the
// new tokens would live only in memory and a restart would bring back a
// refresh token the server has already replaced: such a reply fails to decode
// instead, and the stored session stays as it is.
inline constexpr std::size_t maxTokenBytes = 8 * 1024;

// The reply of every token refresh. Tokens are opaque: their form is not
// checked, only their length (maxTokenBytes).
struct TokenPairDTO {
    std::string accessToken;
    Date accessExpiresAt{};
    std::string refreshToken;
    Date refreshExpiresAt{};

    // Every field required; a token longer than maxTokenBytes fails the read
    // (dataCorrupted).
    static TokenPairDTO decode(const JSONObjectReader& reader);

    bool operator==(const TokenPairDTO&) const = default;
};

// The reply of every sign-in (device, e-mail, password-reset confirmation).
struct AuthResultDTO {
    std::string accessToken;
    Date accessExpiresAt{};
    std::string refreshToken;
    Date refreshExpiresAt{};
    UserProfileDTO user;
    bool isNewAccount{};

    // Every field required; the tokens as in TokenPairDTO, "user" by the
    // profile's own rules.
    static AuthResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const AuthResultDTO&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DeviceMetaDTO& record);
std::ostream& operator<<(std::ostream& out, const DeviceAuthRequestDTO& record);
std::ostream& operator<<(std::ostream& out, const LoginRequestDTO& record);
std::ostream& operator<<(std::ostream& out, const RefreshRequestDTO& record);
std::ostream& operator<<(std::ostream& out, const TokenPairDTO& record);
std::ostream& operator<<(std::ostream& out, const AuthResultDTO& record);

}  // namespace qiv
