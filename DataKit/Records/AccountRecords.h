#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/PinRecords.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The wire records of the signed-in account. Keys are the field names; the
// backend coder turns them into snake case.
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

// One device signed in to the account.
struct DeviceDTO {
    std::string deviceId;  // what the kick operation puts into its path
    std::string platform;  // the server's word; this client says "macos"
    std::string model;
    std::string osVersion;
    std::string appVersion;
    Date lastActiveAt{};
    Date createdAt{};
    bool isCurrent{};  // the device that asked

    // Every field required.
    static DeviceDTO decode(const JSONObjectReader& reader);

    bool operator==(const DeviceDTO&) const = default;
};

// The reply of the device list. One bad device fails the whole list.
struct DeviceListDTO {
    std::vector<DeviceDTO> devices;  // in the server's order; may be empty
    std::int64_t deviceLimit{};

    static DeviceListDTO decode(const JSONObjectReader& reader);

    bool operator==(const DeviceListDTO&) const = default;
};

// The body that binds an e-mail address and a password to the account; the
// reply is the updated profile. Holds a password: its description hides it.
struct BindEmailRequestDTO {
    std::string email;
    std::string password;
    std::optional<std::string> code;  // the e-mailed verification code, when the caller has one

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const BindEmailRequestDTO&) const = default;
};

// The body of the account-deletion request: always {"confirm": true} as the
// endpoint builds it.
struct DeleteAccountRequestDTO {
    bool confirm{};

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const DeleteAccountRequestDTO&) const = default;
};

// Descriptions for logs and test output: e-mail addresses masked, passwords
// and codes replaced by "<private>".
std::ostream& operator<<(std::ostream& out, const UserProfileDTO& record);
std::ostream& operator<<(std::ostream& out, const BindEmailRequestDTO& record);

}  // namespace qiv
