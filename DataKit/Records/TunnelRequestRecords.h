#pragma once

#include "CoreKit/JSONCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The body of POST "/app/v1/tunnel/profile": whether the backend chooses the
// node ("auto") or follows the account's pin ("pinned"), with the nodes to
// avoid and the round-trip times measured to others. Write-only records: built,
// encoded and dropped. Absent members are left out, never written as null;
// a present list is written even when empty.
namespace qiv {

struct LatencyHintDTO {
    std::string nodeId;
    std::int64_t rttMs{};  // milliseconds

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const LatencyHintDTO&) const = default;
};

struct TunnelProfileRequestDTO {
    std::string mode;  // "auto" or "pinned"
    std::optional<std::vector<std::string>> excludeNodeIds;
    std::optional<std::vector<LatencyHintDTO>> latencyHints;
    // Part of the format only: this client never sets them.
    std::optional<std::int64_t> failoverVersion;
    std::optional<std::string> failoverMode;

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const TunnelProfileRequestDTO&) const = default;
};

}  // namespace qiv
