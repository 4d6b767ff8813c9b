#pragma once

#include "CoreKit/Types.h"

#include <optional>
#include <string>

namespace qiv {

class JSONObjectReader;
class JSONObjectWriter;

// The proxy engine's state as the tunnel reports it.
struct TunnelRuntimeStatus {
    std::string engineName;
    bool engineRunning = false;
    std::optional<std::string> nodeId;
    std::optional<std::string> nodeName;
    std::optional<Date> startedAt;
    // Whose tunnel it is and when its profile ends (on the local clock), so an
    // application that starts again can tell a tunnel it did not start.
    std::optional<std::string> accountId;
    std::optional<Date> profileExpiresAt;

    void encode(JSONObjectWriter& writer) const;
    // "engineName" and "engineRunning" required; the rest may be missing or null.
    static TunnelRuntimeStatus decode(const JSONObjectReader& reader);

    bool operator==(const TunnelRuntimeStatus&) const = default;
};

}  // namespace qiv
