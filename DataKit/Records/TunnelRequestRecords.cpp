#include "DataKit/Records/TunnelRequestRecords.h"

namespace qiv {

void LatencyHintDTO::encode(JSONObjectWriter& writer) const {
    writer.field("nodeId", nodeId).field("rttMs", rttMs);
}

void TunnelProfileRequestDTO::encode(JSONObjectWriter& writer) const {
    writer.field("mode", mode)
        .field("excludeNodeIds", excludeNodeIds)
        .field("latencyHints", latencyHints)
        .field("failoverVersion", failoverVersion)
        .field("failoverMode", failoverMode);
}

}  // namespace qiv
