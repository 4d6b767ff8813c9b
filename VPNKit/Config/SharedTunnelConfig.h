#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/VPN/TunnelHealthCheckParameters.h"
#include "DomainKit/VPN/TunnelProbeParameters.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

class JSONObjectReader;
class JSONObjectWriter;

// Everything the tunnel program needs for one connection. Its JSON form is
// shared by the application and the tunnel (keys as declared, no conversion),
// and the reader still accepts documents of earlier versions.
struct SharedTunnelConfig {
    // Settings of the tunnel interface.
    struct Network {
        std::int64_t mtu = 0;
        std::string ipv4Address;
        std::string ipv4SubnetMask;
        std::vector<std::string> dnsServers;
        bool ipv6Enabled = false;

        void encode(JSONObjectWriter& writer) const;
        static Network decode(const JSONObjectReader& reader);

        bool operator==(const Network&) const = default;
    };

    std::string xrayConfigJSON;
    Network network;
    std::string nodeId;
    std::string nodeName;
    std::string serverAddress;
    Date profileExpiresAt{};  // on the local clock of the machine that built the record
    TunnelExpiryReason expiryReason = TunnelExpiryReason::ProfileExpired;
    Date createdAt{};
    std::optional<std::string> accountId;
    std::string configId;
    std::string credentialFingerprint;  // may be empty for legacy documents
    TunnelProbeParameters probe;
    std::optional<TunnelHealthCheckParameters> healthCheck;
    // When the backend issued the credential, on the same local clock as
    // `profileExpiresAt`: a probe the node rejects is tried again until the
    // probe's credential grace after it has passed. Absent in earlier documents.
    std::optional<Date> credentialIssuedAt;

    // From the profile the backend issued; `localExpiresAt` is its expiry
    // already moved to the local clock. Never fails.
    static SharedTunnelConfig fromProfile(const TunnelProfile& profile, std::string xrayConfigJSON, Date localExpiresAt,
                                          Date createdAt, std::string configId);

    // A fresh random UUID, lowercase, 36 characters.
    static std::string makeConfigId();
    // A configuration that replaces a running one for a renewed profile keeps its id.
    static std::string renewalConfigId(const SharedTunnelConfig& existing) { return existing.configId; }
    // The first 32 lowercase hex digits of the SHA-256 of the credential's UTF-8 bytes.
    static std::string fingerprintOf(std::string_view uuid);

    // The id of a document written before ids existed: "legacy-" and 32 hex
    // digits, the same for the same document on either side of the tunnel.
    static std::string legacyConfigId(Date createdAt, std::string_view nodeId, std::string_view xrayConfigJSON);
    // The user id of the outbound tagged "proxy" (else the first outbound), when
    // the text is such a core configuration; nothing otherwise. Never throws.
    static std::optional<std::string> proxyCredential(std::string_view xrayConfigJSON);

    void encode(JSONObjectWriter& writer) const;
    // Fails (JSONDecodingError) only on the required fields and on a present
    // "expiryReason" or "accountId" of the wrong type; the later fields fall back.
    static SharedTunnelConfig decode(const JSONObjectReader& reader);

    bool operator==(const SharedTunnelConfig&) const = default;
};

}  // namespace qiv
