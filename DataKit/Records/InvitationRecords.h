#pragma once

#include "CoreKit/JSONCoding.h"
#include "DataKit/Records/OperationsRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// The wire records of the user's invitation: its state, binding the inviter's
// code and claiming the rewards. Replies are only decoded, the body only encoded.
namespace qiv {

// The invitation state. One bad campaign fails the whole state.
struct OperationsInviteDTO {
    std::string code;
    std::int64_t invitedCount{};
    bool countCapped{};  // `invitedCount` is a capped figure; the real one is at least that
    std::vector<OperationsContentItemDTO> campaigns;

    static OperationsInviteDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsInviteDTO&) const = default;
};

// The body of binding the code of the friend who invited the user: {"code": ...},
// the code exactly as given.
struct OperationsInviteBindRequestDTO {
    std::string code;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const OperationsInviteBindRequestDTO&) const = default;
};

// The reply to a bind; the flag is required but a bind without a server error counts as done.
struct OperationsInviteBindResultDTO {
    bool bound{};

    static OperationsInviteBindResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsInviteBindResultDTO&) const = default;
};

// The reply to a claim: the reward time this claim granted.
struct OperationsInviteClaimResultDTO {
    std::int64_t awardedSeconds{};

    static OperationsInviteClaimResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsInviteClaimResultDTO&) const = default;
};

}  // namespace qiv
