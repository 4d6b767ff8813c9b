#include "VPNKit/Runtime/TunnelRenewalGuard.h"

namespace qiv::TunnelRenewalGuard {

std::optional<Rejection> check(std::int64_t expectedGeneration, std::int64_t currentGeneration, bool isConnected,
                               const std::optional<SharedTunnelConfig>& existing,
                               const std::optional<std::string>& profileAccountId) {
    if (!isConnected) return Rejection::NotConnected;
    if (expectedGeneration != currentGeneration) return Rejection::GenerationChanged;
    if (!existing) return Rejection::ConfigMissing;
    // Two absent accounts are no proof of the same account.
    if (!profileAccountId || !existing->accountId) return Rejection::AccountMismatch;
    if (*existing->accountId != *profileAccountId) return Rejection::AccountMismatch;
    return std::nullopt;
}

const char* name(Rejection rejection) {
    switch (rejection) {
        case Rejection::NotConnected: return "notConnected";
        case Rejection::GenerationChanged: return "generationChanged";
        case Rejection::ConfigMissing: return "configMissing";
        case Rejection::AccountMismatch: return "accountMismatch";
    }
    return "unknown";
}

}  // namespace qiv::TunnelRenewalGuard
