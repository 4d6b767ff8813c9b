#include "VPNKit/Config/SharedTunnelConfig.h"

#include "CoreKit/Digest.h"
#include "CoreKit/Hex.h"
#include "CoreKit/JSONCoding.h"
#include "CoreKit/SecureRandom.h"
#include "DomainKit/VPN/TunnelExpiryReasonWord.h"

#include <array>
#include <charconv>
#include <system_error>

namespace qiv {
namespace {

constexpr std::size_t fingerprintLength = 32;

// Seconds since 1970 in the shortest decimal form that reads back as the same
// double, always with a digit after the point: 12.0, 12.25.
std::string secondsText(Date date) {
    const double seconds = static_cast<double>(unixMilliseconds(date)) / 1000.0;
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    std::string text = error == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

void encodeProbe(JSONObjectWriter& writer, const TunnelProbeParameters& probe) {
    writer.field("urls", probe.urls)
        .field("timeoutMs", probe.timeoutMs)
        .field("credentialGraceSec", probe.credentialGraceSec);
}

void encodeHealthCheck(JSONObjectWriter& writer, const TunnelHealthCheckParameters& check) {
    writer.field("intervalSec", check.intervalSec)
        .field("url", check.url)
        .field("timeoutMs", check.timeoutMs)
        .field("rejectedThreshold", check.rejectedThreshold)
        .field("unreachableThreshold", check.unreachableThreshold);
}

// A missing or non-object "probe" gives the outbound defaults; each member is
// read leniently and resolved.
TunnelProbeParameters decodeProbe(const JSONObjectReader& reader) {
    const nlohmann::json* value = reader.raw("probe");
    if (value == nullptr || !value->is_object()) return TunnelProbeParameters::defaults(RouteType::Outbound);
    const JSONObjectReader probe(*value, reader.snakeCaseKeys());
    return TunnelProbeParameters::resolve(
        TunnelProfile::ProbeSettings{
            .urls = probe.lenient<std::vector<std::string>>("urls"),
            .timeoutMs = probe.lenient<std::int64_t>("timeoutMs"),
            .credentialGraceSec = probe.lenient<std::int64_t>("credentialGraceSec"),
        },
        RouteType::Outbound);
}

std::optional<TunnelHealthCheckParameters> decodeHealthCheck(const JSONObjectReader& reader) {
    const nlohmann::json* value = reader.raw("healthCheck");
    if (value == nullptr || !value->is_object()) return std::nullopt;
    const JSONObjectReader check(*value, reader.snakeCaseKeys());
    return TunnelHealthCheckParameters::resolve(TunnelProfile::HealthCheck{
        .intervalSec = check.lenient<std::int64_t>("intervalSec"),
        .url = check.lenient<std::string>("url"),
        .timeoutMs = check.lenient<std::int64_t>("timeoutMs"),
        .rejectedThreshold = check.lenient<std::int64_t>("rejectedThreshold"),
        .unreachableThreshold = check.lenient<std::int64_t>("unreachableThreshold"),
    });
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A non-empty array whose elements are all objects.
bool isArrayOfObjects(const nlohmann::json* array) {
    if (array == nullptr || !array->is_array() || array->empty()) return false;
    for (const auto& element : *array) {
        if (!element.is_object()) return false;
    }
    return true;
}

const nlohmann::json* firstObject(const nlohmann::json* array) {
    return isArrayOfObjects(array) ? &array->front() : nullptr;
}

}  // namespace

void SharedTunnelConfig::Network::encode(JSONObjectWriter& writer) const {
    writer.field("mtu", mtu)
        .field("ipv4Address", ipv4Address)
        .field("ipv4SubnetMask", ipv4SubnetMask)
        .field("dnsServers", dnsServers)
        .field("ipv6Enabled", ipv6Enabled);
}

SharedTunnelConfig::Network SharedTunnelConfig::Network::decode(const JSONObjectReader& reader) {
    return {
        .mtu = reader.required<std::int64_t>("mtu"),
        .ipv4Address = reader.required<std::string>("ipv4Address"),
        .ipv4SubnetMask = reader.required<std::string>("ipv4SubnetMask"),
        .dnsServers = reader.required<std::vector<std::string>>("dnsServers"),
        .ipv6Enabled = reader.required<bool>("ipv6Enabled"),
    };
}

SharedTunnelConfig SharedTunnelConfig::fromProfile(const TunnelProfile& profile, std::string xrayConfigJSON,
                                                   Date localExpiresAt, Date createdAt, std::string configId) {
    SharedTunnelConfig config;
    config.xrayConfigJSON = std::move(xrayConfigJSON);
    config.network = Network{
        .mtu = profile.tunnel.mtu,
        .ipv4Address = profile.tunnel.ipv4Address,
        .ipv4SubnetMask = profile.tunnel.ipv4SubnetMask,
        .dnsServers = profile.dns.systemServers,
        .ipv6Enabled = profile.tunnel.ipv6Enabled,
    };
    config.nodeId = profile.node.nodeId;
    config.nodeName = profile.node.name;
    config.serverAddress = profile.outbound.address;
    config.profileExpiresAt = localExpiresAt;
    config.expiryReason = profile.expiryReason;
    config.createdAt = createdAt;
    config.accountId = profile.accountId;
    config.configId = std::move(configId);
    config.credentialFingerprint = fingerprintOf(profile.outbound.uuid);
    config.probe = effectiveProbe(profile);
    // Moved to the local clock as the expiry was: the profile's own span before it.
    if (profile.issuedAt != Date{}) config.credentialIssuedAt = localExpiresAt - (profile.expiresAt - profile.issuedAt);
    if (profile.healthCheck) config.healthCheck = TunnelHealthCheckParameters::resolve(*profile.healthCheck);
    return config;
}

std::string SharedTunnelConfig::makeConfigId() {
    Bytes uuid = SecureRandom::bytes(16);
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string hex = Hex::lowercase(uuid);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
           hex.substr(20, 12);
}

std::string SharedTunnelConfig::fingerprintOf(std::string_view uuid) {
    return Digest::sha256Hex(uuid).substr(0, fingerprintLength);
}

std::string SharedTunnelConfig::legacyConfigId(Date createdAt, std::string_view nodeId,
                                               std::string_view xrayConfigJSON) {
    std::string material = "veltrasso-legacy-config";
    material += '\0';
    material += secondsText(createdAt);
    material += '\0';
    material += nodeId;
    material += '\0';
    material += xrayConfigJSON;
    return "legacy-" + Digest::sha256Hex(material).substr(0, fingerprintLength);
}

std::optional<std::string> SharedTunnelConfig::proxyCredential(std::string_view xrayConfigJSON) {
    nlohmann::json document;
    try {
        document = JSONCoding::parse(xrayConfigJSON);
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    }
    const nlohmann::json* outbounds = member(document, "outbounds");
    if (!isArrayOfObjects(outbounds)) return std::nullopt;
    const nlohmann::json* chosen = &outbounds->front();
    for (const auto& outbound : *outbounds) {
        const nlohmann::json* tag = member(outbound, "tag");
        if (tag != nullptr && tag->is_string() && tag->get_ref<const std::string&>() == "proxy") {
            chosen = &outbound;
            break;
        }
    }
    const nlohmann::json* settings = member(*chosen, "settings");
    if (settings == nullptr) return std::nullopt;
    const nlohmann::json* vnext = firstObject(member(*settings, "vnext"));
    if (vnext == nullptr) return std::nullopt;
    const nlohmann::json* user = firstObject(member(*vnext, "users"));
    if (user == nullptr) return std::nullopt;
    const nlohmann::json* id = member(*user, "id");
    if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
    return id->get<std::string>();
}

void SharedTunnelConfig::encode(JSONObjectWriter& writer) const {
    nlohmann::json probeObject = nlohmann::json::object();
    {
        JSONObjectWriter probeWriter(probeObject, writer.snakeCaseKeys());
        encodeProbe(probeWriter, probe);
    }
    std::optional<nlohmann::json> healthObject;
    if (healthCheck) {
        healthObject = nlohmann::json::object();
        JSONObjectWriter healthWriter(*healthObject, writer.snakeCaseKeys());
        encodeHealthCheck(healthWriter, *healthCheck);
    }
    writer.field("xrayConfigJSON", xrayConfigJSON)
        .field("network", network)
        .field("nodeId", nodeId)
        .field("nodeName", nodeName)
        .field("serverAddress", serverAddress)
        .field("profileExpiresAt", profileExpiresAt)
        .field("expiryReason", toWire(expiryReason))
        .field("createdAt", createdAt)
        .field("accountId", accountId)
        .field("configId", configId)
        .field("credentialFingerprint", credentialFingerprint)
        .field("probe", probeObject)
        .field("healthCheck", healthObject)
        .field("credentialIssuedAt", credentialIssuedAt);
}

SharedTunnelConfig SharedTunnelConfig::decode(const JSONObjectReader& reader) {
    SharedTunnelConfig config;
    config.xrayConfigJSON = reader.required<std::string>("xrayConfigJSON");
    config.network = reader.required<Network>("network");
    config.nodeId = reader.required<std::string>("nodeId");
    config.nodeName = reader.required<std::string>("nodeName");
    config.serverAddress = reader.required<std::string>("serverAddress");
    config.profileExpiresAt = reader.required<Date>("profileExpiresAt");
    const auto reason = reader.optional<std::string>("expiryReason");
    config.expiryReason =
        (reason ? fromWire<TunnelExpiryReason>(*reason) : std::nullopt).value_or(TunnelExpiryReason::ProfileExpired);
    config.createdAt = reader.required<Date>("createdAt");
    config.accountId = reader.optional<std::string>("accountId");

    const auto configId = reader.lenient<std::string>("configId");
    config.configId = configId && !configId->empty()
                          ? *configId
                          : legacyConfigId(config.createdAt, config.nodeId, config.xrayConfigJSON);

    if (const auto fingerprint = reader.lenient<std::string>("credentialFingerprint")) {
        config.credentialFingerprint = *fingerprint;
    } else if (const auto credential = proxyCredential(config.xrayConfigJSON)) {
        config.credentialFingerprint = fingerprintOf(*credential);
    }
    config.probe = decodeProbe(reader);
    config.healthCheck = decodeHealthCheck(reader);
    config.credentialIssuedAt = reader.lenient<Date>("credentialIssuedAt");
    return config;
}

}  // namespace qiv
