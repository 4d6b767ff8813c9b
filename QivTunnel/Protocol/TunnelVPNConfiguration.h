#pragma once

#include <QtCore/QCborMap>

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qiv {

// The tunnel-provider part of a saved VPN configuration.
struct TunnelVPNProtocolConfiguration {
    std::string providerBundleIdentifier;
    std::optional<std::string> serverAddress;
    // A JSON object; replaced whole on every save.
    std::optional<nlohmann::json> providerConfiguration;
    bool disconnectOnSleep = false;

    bool operator==(const TunnelVPNProtocolConfiguration&) const = default;
};

// One saved VPN configuration of one user, as the tunnel program keeps it:
// the one record of it from the program's store over the socket to the
// application's manager store.
struct TunnelVPNConfiguration {
    static constexpr std::size_t maxIdentifierBytes = 128;
    static constexpr std::size_t maxDescriptionBytes = 256;
    static constexpr std::size_t maxBundleIdentifierBytes = 255;
    static constexpr std::size_t maxServerAddressBytes = 1024;
    static constexpr std::size_t maxProviderConfigurationBytes = 16 * 1024;

    // Given by the tunnel program when the configuration is first saved; empty before.
    std::string identifier;
    std::string localizedDescription;
    bool enabled = false;
    TunnelVPNProtocolConfiguration protocolConfiguration;

    bool operator==(const TunnelVPNConfiguration&) const = default;

    // Nothing when the value is acceptable; otherwise what is wrong.
    std::optional<std::string> problem() const;

    QCborMap toCbor() const;
    // Throws TunnelWireError.
    static TunnelVPNConfiguration fromCbor(const QCborMap& map);
};

// An identifier the program hands out: 1 to 128 printable ASCII bytes without space.
bool isValidConfigurationIdentifier(const std::string& identifier);

}  // namespace qiv
