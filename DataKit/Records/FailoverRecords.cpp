#include "DataKit/Records/FailoverRecords.h"

namespace qiv {

FailoverPolicyDTO FailoverPolicyDTO::decode(const JSONObjectReader& reader) {
    FailoverPolicyDTO record;
    record.version = reader.required<std::int64_t>("version");
    record.mode = reader.required<std::string>("mode");
    record.maxBackups = reader.required<std::int64_t>("maxBackups");
    record.probeTimeoutMs = reader.required<std::int64_t>("probeTimeoutMs");
    record.confirmationBudgetMs = reader.required<std::int64_t>("confirmationBudgetMs");
    record.recoveryBudgetMs = reader.required<std::int64_t>("recoveryBudgetMs");
    record.cooldownSec = reader.required<std::int64_t>("cooldownSec");
    record.switchWindowSec = reader.required<std::int64_t>("switchWindowSec");
    record.maxSwitches = reader.required<std::int64_t>("maxSwitches");
    record.stickinessSec = reader.required<std::int64_t>("stickinessSec");
    record.dnsTransport = reader.required<std::string>("dnsTransport");
    record.failClosed = reader.required<bool>("failClosed");
    record.ingressProbeLimitPerMinute = reader.required<std::int64_t>("ingressProbeLimitPerMinute");
    return record;
}

FailoverCandidateDTO FailoverCandidateDTO::decode(const JSONObjectReader& reader) {
    FailoverCandidateDTO record;
    record.nodeId = reader.required<std::string>("nodeId");
    record.outboundTag = reader.required<std::string>("outboundTag");
    record.countryCode = reader.required<std::string>("countryCode");
    record.routeType = reader.required<std::string>("routeType");
    record.failureDomain = reader.optional<std::string>("failureDomain");
    record.credentialFingerprint = reader.required<std::string>("credentialFingerprint");
    record.expiresAt = reader.required<Date>("expiresAt");
    record.outbound = reader.required<OutboundDTO>("outbound");
    return record;
}

FailoverProbeDTO FailoverProbeDTO::decode(const JSONObjectReader& reader) {
    FailoverProbeDTO record;
    record.id = reader.required<std::string>("id");
    record.url = reader.required<std::string>("url");
    record.failureDomain = reader.required<std::string>("failureDomain");
    record.expectedStatus = reader.required<std::int64_t>("expectedStatus");
    return record;
}

FailoverPlanDTO FailoverPlanDTO::decode(const JSONObjectReader& reader) {
    FailoverPlanDTO record;
    record.version = reader.required<std::int64_t>("version");
    record.sessionId = reader.required<std::string>("sessionId");
    record.configId = reader.required<std::string>("configId");
    record.uid = reader.required<std::string>("uid");
    record.deviceId = reader.required<std::string>("deviceId");
    record.credentialFingerprint = reader.required<std::string>("credentialFingerprint");
    record.primaryNodeId = reader.required<std::string>("primaryNodeId");
    record.countryCode = reader.required<std::string>("countryCode");
    record.routeType = reader.required<std::string>("routeType");
    record.expiresAt = reader.required<Date>("expiresAt");
    record.policy = reader.required<FailoverPolicyDTO>("policy");
    record.candidates = reader.required<std::vector<FailoverCandidateDTO>>("candidates");
    record.probes = reader.required<std::vector<FailoverProbeDTO>>("probes");
    return record;
}

}  // namespace qiv
