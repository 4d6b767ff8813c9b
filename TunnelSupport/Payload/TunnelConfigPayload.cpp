#include "TunnelSupport/Payload/TunnelConfigPayload.h"

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Unicode.h"
#include "TunnelSupport/Routing/TunnelRouteExclusion.h"

#include <algorithm>
#include <string>

namespace qiv {
namespace {

using json = nlohmann::json;

// Rounded down to the whole second, within the whole seconds a Date can hold:
// a time read at the edge of that range (a year 1012, clamped) must not step
// outside it.
Date wholeSecond(Date date) {
    static const std::int64_t earliest = (unixMilliseconds(Date::min()) / 1000 + 1) * 1000;
    static const std::int64_t latest = (unixMilliseconds(Date::max()) / 1000 - 1) * 1000;
    const std::int64_t ms = std::clamp(unixMilliseconds(date), earliest, latest);
    const std::int64_t below = ((ms % 1000) + 1000) % 1000;
    return dateFromUnixMilliseconds(ms - below);
}

std::string mtuRangeText() {
    return std::to_string(TunnelConfigPayload::minMTU) + "..." + std::to_string(TunnelConfigPayload::maxMTU);
}

// The same checks on both sides, in this order; the first failure ends them.
void validate(const SharedTunnelConfig& config) {
    using Error = TunnelConfigPayloadError;
    const std::size_t kernelBytes = config.xrayConfigJSON.size();
    if (kernelBytes > TunnelConfigPayload::maxKernelConfigBytes) {
        throw Error::kernelConfigTooLarge(static_cast<std::int64_t>(kernelBytes),
                                          static_cast<std::int64_t>(TunnelConfigPayload::maxKernelConfigBytes));
    }
    if (unicode::trimWhitespace(config.xrayConfigJSON).empty()) throw Error::invalidConfig("内核配置为空");
    if (unicode::trimWhitespace(config.serverAddress).empty()) throw Error::invalidConfig("节点地址为空");
    if (config.nodeId.empty()) throw Error::invalidConfig("节点标识为空");
    if (!TunnelConfigPayload::isValidConfigId(config.configId)) throw Error::invalidConfig("配置标识不合法");
    const std::int64_t mtu = config.network.mtu;
    if (mtu < TunnelConfigPayload::minMTU || mtu > TunnelConfigPayload::maxMTU) {
        throw Error::invalidConfig("MTU " + std::to_string(mtu) + " 不在 " + mtuRangeText() + " 内");
    }
    if (!TunnelRouteExclusion::isIPv4Literal(config.network.ipv4Address) ||
        !TunnelRouteExclusion::isIPv4Literal(config.network.ipv4SubnetMask)) {
        throw Error::invalidConfig("虚拟网卡地址或掩码不是 IPv4 地址");
    }
    for (const auto& server : config.network.dnsServers) {
        if (!TunnelRouteExclusion::isIPLiteral(server)) {
            throw Error::invalidConfig("DNS 服务器 " + server + " 不是 IP 地址");
        }
    }
}

}  // namespace

TunnelConfigPayload TunnelConfigPayload::make(SharedTunnelConfig config, Date generatedAt) {
    return {.version = currentVersion, .generatedAt = wholeSecond(generatedAt), .config = std::move(config)};
}

bool TunnelConfigPayload::isValidConfigId(std::string_view id) {
    if (id.empty() || id.size() > maxConfigIdLength) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte <= 0x7E;
    });
}

Bytes TunnelConfigPayload::encoded() const {
    validate(config);
    std::string text;
    try {
        json wire = json::object();
        JSONObjectWriter(wire, /*snakeCaseKeys=*/false)
            .field("config", config)
            .field("generatedAt", generatedAt)
            .field("version", version);
        text = JSONCoding::encodeValue(wire);
    } catch (const std::exception& error) {
        throw TunnelConfigPayloadError::malformed(std::string("编码失败：") + error.what());
    }
    if (text.size() > maxEncodedBytes) {
        throw TunnelConfigPayloadError::payloadTooLarge(static_cast<std::int64_t>(text.size()),
                                                        static_cast<std::int64_t>(maxEncodedBytes));
    }
    return Bytes(text.begin(), text.end());
}

TunnelConfigPayload TunnelConfigPayload::decode(std::span<const std::uint8_t> data) {
    return decode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

TunnelConfigPayload TunnelConfigPayload::decode(std::string_view data) {
    if (data.size() > maxEncodedBytes) {
        throw TunnelConfigPayloadError::payloadTooLarge(static_cast<std::int64_t>(data.size()),
                                                        static_cast<std::int64_t>(maxEncodedBytes));
    }
    json document;
    std::int64_t version = 0;
    try {
        document = JSONCoding::parse(data);
        version = JSONObjectReader(document, false).required<std::int64_t>("version");
    } catch (const std::exception&) {
        throw TunnelConfigPayloadError::malformed("缺少版本号或不是 JSON 对象");
    }
    if (version != currentVersion) throw TunnelConfigPayloadError::unsupportedVersion(version, currentVersion);

    TunnelConfigPayload payload;
    try {
        const JSONObjectReader wire(document, false);
        payload.version = wire.required<std::int64_t>("version");
        payload.generatedAt = wholeSecond(wire.required<Date>("generatedAt"));
        payload.config = wire.required<SharedTunnelConfig>("config");
    } catch (const std::exception&) {
        throw TunnelConfigPayloadError::malformed("字段缺失或类型不对");
    }
    validate(payload.config);
    return payload;
}

}  // namespace qiv
