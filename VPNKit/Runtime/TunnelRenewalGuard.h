#pragma once

#include "VPNKit/Config/SharedTunnelConfig.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// Whether a renewed profile may replace the running tunnel's configuration,
// decided just before it does. The caller takes the generation, the connection
// state and the installed configuration from one consistent reading.
namespace TunnelRenewalGuard {

enum class Rejection {
    NotConnected,       // nothing to renew
    GenerationChanged,  // the configuration was replaced since the renewal started
    ConfigMissing,      // no configuration installed for the running tunnel
    AccountMismatch,    // another account, or either side without an account id
};

// The first check that fails, in that order; nothing means go ahead.
std::optional<Rejection> check(std::int64_t expectedGeneration, std::int64_t currentGeneration, bool isConnected,
                               const std::optional<SharedTunnelConfig>& existing,
                               const std::optional<std::string>& profileAccountId);

// The rejection's name, for the log.
const char* name(Rejection rejection);

}  // namespace TunnelRenewalGuard
}  // namespace qiv
