#include "VPNKit/Runtime/TunnelRuntimeStatus.h"

#include "CoreKit/JSONObjectReader.h"
#include "CoreKit/JSONObjectWriter.h"

namespace qiv {

void TunnelRuntimeStatus::encode(JSONObjectWriter& writer) const {
    writer.field("engineName", engineName)
        .field("engineRunning", engineRunning)
        .field("nodeId", nodeId)
        .field("nodeName", nodeName)
        .field("startedAt", startedAt)
        .field("accountId", accountId)
        .field("profileExpiresAt", profileExpiresAt);
}

TunnelRuntimeStatus TunnelRuntimeStatus::decode(const JSONObjectReader& reader) {
    return {
        .engineName = reader.required<std::string>("engineName"),
        .engineRunning = reader.required<bool>("engineRunning"),
        .nodeId = reader.optional<std::string>("nodeId"),
        .nodeName = reader.optional<std::string>("nodeName"),
        .startedAt = reader.optional<Date>("startedAt"),
        .accountId = reader.optional<std::string>("accountId"),
        .profileExpiresAt = reader.optional<Date>("profileExpiresAt"),
    };
}

}  // namespace qiv
