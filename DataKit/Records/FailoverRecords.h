#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/OutboundRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The failover plan the backend may attach to a tunnel profile: the primary
// node, a policy, backup candidates with outbounds of their own, and probes.
// The client keeps the plan as received and acts on none of it, so the records
// check JSON types only: no defaults, ranges or word lists, strings as sent.
// Decode-only; each record fails whole on any bad field.
namespace qiv {

struct FailoverPolicyDTO {
    std::int64_t version{};
    std::string mode;
    std::int64_t maxBackups{};
    std::int64_t probeTimeoutMs{};
    std::int64_t confirmationBudgetMs{};
    std::int64_t recoveryBudgetMs{};
    std::int64_t cooldownSec{};
    std::int64_t switchWindowSec{};
    std::int64_t maxSwitches{};
    std::int64_t stickinessSec{};
    std::string dnsTransport;
    bool failClosed{};
    std::int64_t ingressProbeLimitPerMinute{};

    static FailoverPolicyDTO decode(const JSONObjectReader& reader);

    bool operator==(const FailoverPolicyDTO&) const = default;
};

struct FailoverCandidateDTO {
    std::string nodeId;
    std::string outboundTag;
    std::string countryCode;
    std::string routeType;
    std::optional<std::string> failureDomain;
    std::string credentialFingerprint;
    Date expiresAt{};
    OutboundDTO outbound;

    static FailoverCandidateDTO decode(const JSONObjectReader& reader);

    bool operator==(const FailoverCandidateDTO&) const = default;
};

struct FailoverProbeDTO {
    std::string id;
    std::string url;
    std::string failureDomain;
    std::int64_t expectedStatus{};

    static FailoverProbeDTO decode(const JSONObjectReader& reader);

    bool operator==(const FailoverProbeDTO&) const = default;
};

struct FailoverPlanDTO {
    std::int64_t version{};
    std::string sessionId;
    std::string configId;
    std::string uid;
    std::string deviceId;
    std::string credentialFingerprint;
    std::string primaryNodeId;
    std::string countryCode;
    std::string routeType;
    Date expiresAt{};
    FailoverPolicyDTO policy;
    std::vector<FailoverCandidateDTO> candidates;
    std::vector<FailoverProbeDTO> probes;

    static FailoverPlanDTO decode(const JSONObjectReader& reader);

    bool operator==(const FailoverPlanDTO&) const = default;
};

}  // namespace qiv
