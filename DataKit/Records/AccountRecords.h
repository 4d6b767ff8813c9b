#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/PinRecords.h"

#include <optional>
#include <string>

// The wire records of the signed-in account.
namespace qiv {

// The account profile: the reply of "/app/v1/me" and of binding an e-mail
// address, the member "user" of a sign-in reply, and the profile the stored
// session keeps (written and read with the same key-converting coder, so
// encoding and decoding give back an equal record).
struct UserProfileDTO {
    std::string uid;  // the account id
    std::optional<std::string> displayId;
    std::optional<std::string> email;
    bool emailBound{};
    std::string status;  // "active" or "banned"; any word is kept for the mapping to judge
    Date createdAt{};
    std::optional<PinnedScopeDTO> pinned;

    void encode(JSONObjectWriter& writer) const;
    static UserProfileDTO decode(const JSONObjectReader& reader);

    bool operator==(const UserProfileDTO&) const = default;
};

}  // namespace qiv
