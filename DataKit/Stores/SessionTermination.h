#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Account/SessionTermination.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// The one logout or account deletion in progress, as the session store keeps it.
struct SessionTermination {
    enum class Stage {
        Preparing,
        RequestInFlight,
        AwaitingConfirmation,  // a deletion whose result is unknown
    };

    std::uint64_t id{};  // 1 for the first termination of a process
    SessionTerminationOperation operation{};
    std::string fingerprint;  // of the session being ended; follows token replacement
    std::optional<std::string> accountId;
    Stage stage{};
    // What another request saw while this termination's own request was out.
    std::optional<SessionTerminationObservation> observed;
    // When a deletion's result became unknown; set once.
    std::optional<Date> unknownAt;

    bool operator==(const SessionTermination&) const = default;
};

}  // namespace qiv
