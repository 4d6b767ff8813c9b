#pragma once

#include "CoreKit/Types.h"

#include <optional>
#include <string>

namespace qiv {

// The signed-in account as the backend describes it.
struct UserProfile {
    enum class Status {
        Active,
        Banned,
    };

    std::string uid;
    std::optional<std::string> displayId;
    std::optional<std::string> email;
    bool emailBound = false;
    Status status = Status::Active;
    Date createdAt{};

    bool operator==(const UserProfile&) const = default;
};

}  // namespace qiv
