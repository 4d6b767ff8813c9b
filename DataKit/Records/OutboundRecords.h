#pragma once

#include "CoreKit/JSONCoding.h"

#include <cstdint>
#include <string>

// The proxy outbound of a node, as the tunnel profile and its failover
// candidates carry it. Every word and value belongs to the proxy core's
// configuration: nothing here checks or maps it. Decode-only.
namespace qiv {

struct RealitySettingsDTO {
    std::string serverName;
    std::string publicKey;
    std::string shortId;
    std::string fingerprint;
    std::string spiderX;

    static RealitySettingsDTO decode(const JSONObjectReader& reader);

    bool operator==(const RealitySettingsDTO&) const = default;
};

struct OutboundDTO {
    std::string protocol;
    std::string address;  // server address
    std::int64_t port{};
    std::string uuid;  // the outbound's user id
    std::string flow;
    std::string network;   // transport
    std::string security;  // security layer
    RealitySettingsDTO reality;

    static OutboundDTO decode(const JSONObjectReader& reader);

    bool operator==(const OutboundDTO&) const = default;
};

}  // namespace qiv
