#pragma once

#include "DomainKit/DomainError.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <optional>

namespace qiv {

// The last error of a tunnel that failed to come up, as one DomainError:
// vpnConfigurationFailed with a text, or network. Pure.
namespace TunnelFailureClassifier {

inline constexpr const char* providerErrorDomain = "com.veltrasso.PacketTunnel";
inline constexpr const char* defaultText = "隧道未能启动，请稍后重试";

// The first error of the chain in the tunnel's own domain, looking at the
// error and at most three nested underlying errors.
std::optional<TunnelSystemError> providerError(const std::optional<TunnelSystemError>& error);

// No error: the default text. The tunnel's own error anywhere in the chain:
// its text unchanged. No network at the top: network. Otherwise the trimmed
// description, or the default text when nothing is left.
DomainError classify(const std::optional<TunnelSystemError>& error);

// Why a started tunnel went down, as a connect reads it. The tunnel program
// checks the node itself before it reports the tunnel connected, and ends the
// tunnel when the node cannot be reached, refuses the credential or is
// withdrawn: that is this node's failure (tunnelConnectFailed with the
// program's text), after which another node may well work. Anything else as
// classify().
DomainError classifyFailedStart(const std::optional<TunnelSystemError>& error);

}  // namespace TunnelFailureClassifier
}  // namespace qiv
