// The road of a connect's configuration: the backend's tunnel-profile reply,
// the domain profile, the core configuration, the shared configuration, the
// encoded payload, and the tunnel reading that payload back.

#include "CoreKit/JSONCoding.h"
#include "DataKit/Mappings/VPNMappings.h"
#include "DataKit/Records/TunnelProfileRecords.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "VPNKit/Config/SharedTunnelConfig.h"
#include "VPNKit/Config/XrayConfigBuilder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace qiv;
using json = nlohmann::json;

json list(const std::string& prefix, const std::string& suffix, int count) {
    json result = json::array();
    for (int i = 0; i < count; ++i) result.push_back(prefix + std::to_string(i) + suffix);
    return result;
}

// A rule line abroad with routing lists of the size the backend sends.
std::string profileReply() {
    const json reply{
        {"node",
         {{"node_id", "jp-tyo-01"},
          {"name", "东京 01"},
          {"country_code", "JP"},
          {"city", "tokyo"},
          {"region", "apac"},
          {"route_type", "outbound"},
          {"available", true},
          {"load_pct", 37},
          {"latency_ms", 48},
          {"tags", {"streaming"}},
          {"sort", 10}}},
        {"outbound",
         {{"protocol", "vless"},
          {"address", "203.0.113.10"},
          {"port", 443},
          {"uuid", "6f1c2e4a-8a9b-4c2d-9e1f-0a1b2c3d4e5f"},
          {"flow", "xtls-rprx-vision"},
          {"network", "tcp"},
          {"security", "reality"},
          {"reality",
           {{"server_name", "www.example.com"},
            {"public_key", "Zm9vYmFyYmF6cXV4cXV1eGNvcmdlZ3JhdWx0"},
            {"short_id", "a1b2c3d4"},
            {"fingerprint", "chrome"},
            {"spider_x", "/"}}}}},
        {"routing",
         {{"mode", "rule"},
          {"route_type", "outbound"},
          {"direct_domains", list("domain:cn-site-", ".cn", 60)},
          {"direct_ips", list("10.", ".0.0/16", 40)},
          {"proxy_domains", list("domain:intl-", ".com", 40)},
          {"proxy_ips", list("198.51.", ".0/24", 10)},
          {"block_domains", list("domain:ads-", ".net", 20)}}},
        {"dns",
         {{"servers", {"https://1.1.1.1/dns-query", "8.8.8.8"}},
          {"direct_servers", {"223.5.5.5"}},
          {"proxy_servers", {"1.0.0.1"}},
          {"system_servers", {"1.1.1.1", "8.8.8.8"}}}},
        {"tunnel",
         {{"mtu", 1420},
          {"ipv4_address", "172.19.0.1"},
          {"ipv4_subnet_mask", "255.255.255.252"},
          {"ipv6_enabled", false}}},
        {"limits",
         {{"speed_limit_kbps", 0}, {"traffic_quota_bytes", 107374182400}, {"traffic_used_bytes", 5368709120}}},
        {"match", {{"mode", "auto"}, {"reason", "latency_hint"}}},
        {"exit_ip_host", "ip.example.com"},
        {"probe", {{"urls", {"https://probe.example.com/generate_204"}}, {"timeout_ms", 3000}}},
        {"health_check", {{"interval_sec", 30}, {"url", "https://probe.example.com/generate_204"}}},
        {"issued_at", "2024-05-01T10:00:00.000Z"},
        {"expires_at", "2024-05-01T18:00:00.000Z"},
    };
    return reply.dump();
}

const std::string& reply() {
    static const std::string text = profileReply();
    return text;
}

TunnelProfile readProfile() {
    return toDomain(JSONCoding::decode<TunnelProfileDTO>(reply(), /*snakeCaseKeys=*/true), TunnelMode::Auto);
}

Bytes encodePayload(const TunnelProfile& profile, const std::string& core) {
    const Date now = profile.issuedAt;
    auto config =
        SharedTunnelConfig::fromProfile(profile, core, profile.expiresAt, now, "7d4f2c1e-0a9b-4c3d-8e7f-112233445566");
    return TunnelConfigPayload::make(std::move(config), now).encoded();
}

void ProfileReply(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(readProfile());
    state.counters["reply_bytes"] = static_cast<double>(reply().size());
}

void CoreConfiguration(benchmark::State& state) {
    const TunnelProfile profile = readProfile();
    std::string core;
    for (auto _ : state) {
        core = XrayConfigBuilder::build(profile, std::nullopt, XrayConfigBuilder::LogLevel::Warning);
        benchmark::DoNotOptimize(core);
    }
    state.counters["core_bytes"] = static_cast<double>(core.size());
}

void SharedConfigAndPayload(benchmark::State& state) {
    const TunnelProfile profile = readProfile();
    const std::string core = XrayConfigBuilder::build(profile, std::nullopt, XrayConfigBuilder::LogLevel::Warning);
    Bytes payload;
    for (auto _ : state) {
        payload = encodePayload(profile, core);
        benchmark::DoNotOptimize(payload);
    }
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
}

void PayloadRead(benchmark::State& state) {
    const TunnelProfile profile = readProfile();
    const Bytes payload =
        encodePayload(profile, XrayConfigBuilder::build(profile, std::nullopt, XrayConfigBuilder::LogLevel::Warning));
    for (auto _ : state) benchmark::DoNotOptimize(TunnelConfigPayload::decode(payload));
}

void WholeRoad(benchmark::State& state) {
    for (auto _ : state) {
        const TunnelProfile profile = readProfile();
        const std::string core = XrayConfigBuilder::build(profile, std::nullopt, XrayConfigBuilder::LogLevel::Warning);
        benchmark::DoNotOptimize(TunnelConfigPayload::decode(encodePayload(profile, core)));
    }
}

BENCHMARK(ProfileReply)->Unit(benchmark::kMicrosecond);
BENCHMARK(CoreConfiguration)->Unit(benchmark::kMicrosecond);
BENCHMARK(SharedConfigAndPayload)->Unit(benchmark::kMicrosecond);
BENCHMARK(PayloadRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeRoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
