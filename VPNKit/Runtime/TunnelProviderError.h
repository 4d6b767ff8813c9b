#pragma once

#include "DomainKit/VPN/TunnelProfile.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// The errors the tunnel raises itself when it ends a connection. The codes
// cross the process boundary, so both programs use exactly these numbers.
namespace TunnelProviderError {

inline constexpr const char* domain = "com.veltrasso.PacketTunnel";

enum class Code : std::int64_t {
    ConfigMissing = 1,      // no configuration to start with
    ConfigExpired = 2,      // the configuration to start with has expired
    NetworkSettings = 3,    // applying the network settings failed
    TunnelDescriptor = 4,   // the tunnel's packet descriptor was not found
    EngineStart = 5,        // the proxy engine did not start
    Expired = 6,            // the running profile expired
    ConnectionInvalid = 9,  // the health monitor found the connection invalid
    NodeRetired = 10,       // the node is being withdrawn
    NodeUnreachable = 11,   // the node stayed unreachable
};

inline constexpr std::array<Code, 9> allCodes{Code::ConfigMissing,     Code::ConfigExpired, Code::NetworkSettings,
                                              Code::TunnelDescriptor,  Code::EngineStart,   Code::Expired,
                                              Code::ConnectionInvalid, Code::NodeRetired,   Code::NodeUnreachable};

// Exactly the raw values of the table; anything else gives nothing.
std::optional<Code> codeFromRaw(std::int64_t raw);

TunnelSystemError make(Code code, std::string message);
Code expiryCode(TunnelExpiryReason reason);
// Code 6, "连接配置已过期".
TunnelSystemError expiryError(TunnelExpiryReason reason);

}  // namespace TunnelProviderError
}  // namespace qiv
