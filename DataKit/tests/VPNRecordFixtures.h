#pragma once

#include "CoreKit/JSONCoding.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// Replies of the VPN endpoints as the backend sends them ("data" only, snake-case
// keys), shared by the record tests. Variants are made with JSON Patch.
namespace qiv::test {

inline constexpr std::string_view kNodeJSON = R"({
  "node_id": "jp-tyo-01", "name": "东京 01", "country_code": "jp", "city": "tokyo", "city_name": "东京",
  "region": "apac", "route_type": "outbound", "area_code": null, "province_code": "13", "province_name": "东京都",
  "available": true, "load_pct": 37, "latency_ms": 48, "load_level": "normal", "tags": ["streaming", "ipv6"],
  "sort": 10, "operator": "ignored"
})";

inline constexpr std::string_view kOutboundJSON = R"({
  "protocol": "stream", "address": "203.0.113.10", "port": 443, "uuid": "6f1c2e4a-8a9b-4c2d-9e1f-0a1b2c3d4e5f",
  "flow": "", "network": "tcp", "security": "reality",
  "reality": {"server_name": "www.example.com", "public_key": "Zm9vYmFyYmF6cXV4cXV1eGNvcmdlZ3JhdWx0", "short_id": "a1b2c3d4",
              "fingerprint": "default", "spider_x": "/"}
})";

inline constexpr std::string_view kTunnelProfileJSON = R"({
  "node": {
    "node_id": "jp-tyo-01", "name": "东京 01", "country_code": "jp", "city": "tokyo", "city_name": "东京",
    "region": "apac", "route_type": "outbound", "area_code": null, "province_code": "13", "province_name": "东京都",
    "available": true, "load_pct": 37, "latency_ms": 48, "load_level": "normal", "tags": ["streaming", "ipv6"],
    "sort": 10, "operator": "ignored"
  },
  "outbound": {
    "protocol": "stream", "address": "203.0.113.10", "port": 443, "uuid": "6f1c2e4a-8a9b-4c2d-9e1f-0a1b2c3d4e5f",
    "flow": "", "network": "tcp", "security": "reality",
    "reality": {"server_name": "www.example.com", "public_key": "Zm9vYmFyYmF6cXV4cXV1eGNvcmdlZ3JhdWx0",
                "short_id": "a1b2c3d4", "fingerprint": "default", "spider_x": "/"}
  },
  "routing": {
    "mode": "rule", "route_type": "outbound", "direct_domains": ["example.cn"],
    "direct_ips": ["10.0.0.0/8", "192.168.0.0/16"], "proxy_domains": ["example.org"],
    "proxy_ips": ["198.51.100.0/24"], "block_domains": ["ads.example.net"]
  },
  "dns": {"servers": ["1.1.1.1", "8.8.8.8"], "direct_servers": ["223.5.5.5"], "proxy_servers": ["1.0.0.1"],
          "system_servers": ["9.9.9.9"]},
  "tunnel": {"mtu": 1420, "ipv4_address": "172.19.0.1", "ipv4_subnet_mask": "255.255.255.252", "ipv6_enabled": false},
  "limits": {"speed_limit_kbps": 0, "traffic_quota_bytes": 107374182400, "traffic_used_bytes": 5368709120},
  "match": {"mode": "auto", "reason": "latency_hint"},
  "exit_ip_host": "ip.example.com",
  "probe": {"urls": ["https://probe.example.com/generate_204"], "timeout_ms": 3000, "credential_grace_sec": 120},
  "health_check": {"interval_sec": 30, "url": "https://probe.example.com/health", "timeout_ms": 5000,
                   "rejected_threshold": 2, "unreachable_threshold": 3},
  "failover": {
    "version": 2, "session_id": "s-7f3a", "config_id": "cfg-19", "uid": "u-1001",
    "device_id": "3f2a9c1e-1111-4a2b-8c3d-0e9f8a7b6c5d", "credential_fingerprint": "9c1d77e0",
    "primary_node_id": "jp-tyo-01", "country_code": "JP", "route_type": "outbound",
    "expires_at": "2024-05-01T20:00:00Z",
    "policy": {"version": 1, "mode": "standby", "max_backups": 2, "probe_timeout_ms": 1500,
               "confirmation_budget_ms": 4000, "recovery_budget_ms": 15000, "cooldown_sec": 60,
               "switch_window_sec": 600, "max_switches": 3, "stickiness_sec": 300, "dns_transport": "tcp",
               "fail_closed": true, "ingress_probe_limit_per_minute": 12},
    "candidates": [{
      "node_id": "jp-osa-02", "outbound_tag": "backup-1", "country_code": "JP", "route_type": "outbound",
      "failure_domain": "osaka-dc1", "credential_fingerprint": "41aa0b2c", "expires_at": "2024-05-01T20:00:00Z",
      "outbound": {"protocol": "stream", "address": "203.0.113.20", "port": 8443, "uuid": "0b6d1d8e-2f2a-4f7e-9b8c-5a4d3c2b1a09",
                   "flow": "", "network": "tcp", "security": "reality",
                   "reality": {"server_name": "cdn.example.com", "public_key": "YmFja3VwLWtleQ", "short_id": "",
                               "fingerprint": "default", "spider_x": "/"}}
    }],
    "probes": [{"id": "p1", "url": "https://probe.example.com/generate_204", "failure_domain": "global",
                "expected_status": 204}]
  },
  "issued_at": "2024-05-01T08:00:00.000Z",
  "expires_at": "2024-05-01T20:00:00Z",
  "server_hint": {"anything": [1, 2, 3]}
})";

inline constexpr std::string_view kNodeCatalogJSON = R"({
  "selection_mode": "pinnable",
  "pinned_node_id": "jp-tyo-01",
  "countries": [
    {"country_code": "jp", "region": "apac", "node_count": 2, "country_name": "日本", "sort": 1,
     "route_type": "outbound", "has_areas": false, "min_latency_ms": 48, "load_level": "normal"},
    {"country_code": "CN", "region": "apac", "node_count": 1, "route_type": "inbound_cn", "has_areas": true,
     "province_count": 1}
  ],
  "nodes": [
    {"node_id": "jp-tyo-01", "name": "东京 01", "country_code": "jp", "city": "tokyo", "region": "apac",
     "available": true, "load_pct": 37, "latency_ms": 48, "load_level": "normal", "tags": ["streaming"], "sort": 10},
    {"node_id": "jp-osa-02", "name": "大阪 02", "country_code": "jp", "city": "osaka", "city_name": "大阪",
     "region": "apac", "route_type": "outbound", "available": false, "load_pct": null, "latency_ms": null,
     "load_level": "maintenance", "tags": [], "sort": 20},
    {"node_id": "cn-gd-01", "name": "广东 01", "country_code": "cn", "city": "guangzhou", "region": "apac",
     "route_type": "inbound_cn", "area_code": "south", "province_code": "GD", "province_name": "广东",
     "available": true, "tags": ["home"], "sort": 30}
  ],
  "stats": {"country_count": 2, "node_count": 3},
  "pinned": {"scope": "node", "node_id": "jp-tyo-01"},
  "updated_at": "2024-05-01T07:59:30.125Z"
})";

inline constexpr std::string_view kPinResultJSON = R"({
  "pinned_node_id": "jp-tyo-01",
  "node": {"node_id": "jp-tyo-01", "name": "东京 01", "country_code": "jp", "city": "tokyo", "region": "apac",
           "available": true, "tags": [], "sort": 10},
  "pinned": {"scope": "country", "country_code": "jp"}
})";

inline constexpr std::string_view kNodeAreasJSON = R"({
  "country_code": "cn",
  "province_count": 3,
  "node_count": 5,
  "areas": [
    {"area_code": "south", "name": "华南",
     "provinces": [{"province_code": "GD", "name": "广东", "node_count": 2, "min_latency_ms": 21, "load_level": "normal"},
                   {"province_code": "FJ", "name": "福建", "node_count": 1, "min_latency_ms": null, "load_level": "busy"}]},
    {"area_code": "east", "name": "华东",
     "provinces": [{"province_code": "SH", "name": "上海", "node_count": 2, "load_level": "full", "rank": 1}]}
  ],
  "updated_at": "2024-05-01T08:00:05.678Z"
})";

inline constexpr std::string_view kProbeTargetsJSON = R"({
  "targets": [
    {"node_id": "jp-tyo-01", "host": "203.0.113.10", "port": 443},
    {"node_id": "sg-sin-01", "host": "probe-sg.example.com", "port": 8443, "region": "apac"}
  ],
  "expires_at": "2024-05-01T09:30:00Z"
})";

inline constexpr std::string_view kExitIPJSON = R"({
  "ip_masked": "203.0.*.*", "family": "ipv4", "observed_at": "2024-04-30T23:00:00.000Z"
})";

// The fixture with an RFC 6902 patch applied, as compact JSON text.
inline std::string patched(std::string_view fixture, std::string_view patch) {
    return JSONCoding::parse(fixture).patch(JSONCoding::parse(patch)).dump();
}

// The record a reply's "data" reads as, with the backend's snake-case keys.
template <class T>
T decodeData(std::string_view text) {
    return JSONCoding::decode<T>(text, /*snakeCaseKeys=*/true);
}

// The error reading fails with; none when the text reads.
template <class T>
std::optional<JSONDecodingError> decodingError(std::string_view text) {
    try {
        decodeData<T>(text);
        return std::nullopt;
    } catch (const JSONDecodingError& error) {
        return error;
    }
}

}  // namespace qiv::test
