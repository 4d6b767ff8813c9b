#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/AccountRecords.h"

#include <string>

// The wire records of signing in and of keeping a session alive.
namespace qiv {

// The body of the token refresh.
struct RefreshRequestDTO {
    std::string refreshToken;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const RefreshRequestDTO&) const = default;
};

// The reply of every token refresh. Tokens are opaque: neither length nor
// form is checked.
struct TokenPairDTO {
    std::string accessToken;
    Date accessExpiresAt{};
    std::string refreshToken;
    Date refreshExpiresAt{};

    // Every field required.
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

    // Every field required; "user" by the profile's own rules.
    static AuthResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const AuthResultDTO&) const = default;
};

}  // namespace qiv
