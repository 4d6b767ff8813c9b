#include "QivTunnel/Protocol/TunnelVPNConfiguration.h"

#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

namespace Field = TunnelProtocol::Field;

}  // namespace

bool isValidConfigurationIdentifier(const std::string& identifier) {
    if (identifier.empty() || identifier.size() > TunnelVPNConfiguration::maxIdentifierBytes) return false;
    for (const char c : identifier) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7e) return false;
    }
    return true;
}

std::optional<std::string> TunnelVPNConfiguration::problem() const {
    if (!identifier.empty() && !isValidConfigurationIdentifier(identifier))
        return TunnelProtocol::Text::invalidIdentifier;
    if (localizedDescription.size() > maxDescriptionBytes) return "配置名称过长";
    const TunnelVPNProtocolConfiguration& p = protocolConfiguration;
    if (p.providerBundleIdentifier.size() > maxBundleIdentifierBytes) return "提供者标识过长";
    if (p.serverAddress && p.serverAddress->size() > maxServerAddressBytes) return "服务器地址过长";
    if (p.providerConfiguration) {
        if (!p.providerConfiguration->is_object()) return "提供者配置必须是 JSON 对象";
        if (p.providerConfiguration->dump().size() > maxProviderConfigurationBytes) return "提供者配置过大";
    }
    return std::nullopt;
}

QCborMap TunnelVPNConfiguration::toCbor() const {
    QCborMap protocol;
    protocol.insert(TunnelWire::key(Field::providerBundleIdentifier),
                    TunnelWire::fromText(protocolConfiguration.providerBundleIdentifier));
    if (protocolConfiguration.serverAddress) {
        protocol.insert(TunnelWire::key(Field::serverAddress),
                        TunnelWire::fromText(*protocolConfiguration.serverAddress));
    }
    if (protocolConfiguration.providerConfiguration) {
        protocol.insert(TunnelWire::key(Field::providerConfiguration),
                        TunnelWire::fromJSON(*protocolConfiguration.providerConfiguration));
    }
    protocol.insert(TunnelWire::key(Field::disconnectOnSleep), protocolConfiguration.disconnectOnSleep);
    QCborMap map;
    if (!identifier.empty()) map.insert(TunnelWire::key(Field::identifier), TunnelWire::fromText(identifier));
    map.insert(TunnelWire::key(Field::localizedDescription), TunnelWire::fromText(localizedDescription));
    map.insert(TunnelWire::key(Field::enabled), enabled);
    map.insert(TunnelWire::key(Field::protocol), protocol);
    return map;
}

TunnelVPNConfiguration TunnelVPNConfiguration::fromCbor(const QCborMap& map) {
    TunnelVPNConfiguration configuration;
    configuration.identifier = TunnelWire::optionalText(map, Field::identifier).value_or("");
    configuration.localizedDescription = TunnelWire::optionalText(map, Field::localizedDescription).value_or("");
    configuration.enabled = TunnelWire::optionalBool(map, Field::enabled).value_or(false);
    const QCborMap protocol = TunnelWire::map(map, Field::protocol);
    TunnelVPNProtocolConfiguration& p = configuration.protocolConfiguration;
    p.providerBundleIdentifier = TunnelWire::optionalText(protocol, Field::providerBundleIdentifier).value_or("");
    p.serverAddress = TunnelWire::optionalText(protocol, Field::serverAddress);
    if (auto provider = TunnelWire::optionalMap(protocol, Field::providerConfiguration)) {
        p.providerConfiguration = TunnelWire::toJSON(*provider);
    }
    p.disconnectOnSleep = TunnelWire::optionalBool(protocol, Field::disconnectOnSleep).value_or(false);
    return configuration;
}

}  // namespace qiv
