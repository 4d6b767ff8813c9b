#pragma once

#include "DomainKit/Operations/OperationsContent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// The user's invitation state.
struct OperationsInvite {
    std::string code;  // the user's own invitation code
    std::int64_t invitedCount = 0;
    // The server caps the figure it reports: when set, the real count is at least `invitedCount`.
    bool countCapped = false;
    std::vector<OperationsContent> campaigns;

    bool operator==(const OperationsInvite&) const = default;
};

}  // namespace qiv
