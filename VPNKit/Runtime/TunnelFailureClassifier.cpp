#include "VPNKit/Runtime/TunnelFailureClassifier.h"

#include "CoreKit/Unicode.h"
#include "VPNKit/Runtime/TunnelProviderError.h"

namespace qiv::TunnelFailureClassifier {
namespace {

constexpr int maxExamined = 4;

}  // namespace

std::optional<TunnelSystemError> providerError(const std::optional<TunnelSystemError>& error) {
    if (!error) return std::nullopt;
    const TunnelSystemError* current = &*error;
    for (int examined = 1; current != nullptr; ++examined) {
        if (current->domain == providerErrorDomain) return *current;
        if (examined == maxExamined) break;
        current = current->underlying.get();
    }
    return std::nullopt;
}

DomainError classify(const std::optional<TunnelSystemError>& error) {
    if (!error) return DomainError::vpnConfigurationFailed(defaultText);
    if (const auto provider = providerError(error)) return DomainError::vpnConfigurationFailed(provider->description);
    if (error->domain == TunnelSystemError::vpnConnectionDomain &&
        error->code == TunnelSystemError::noNetworkAvailableCode) {
        return DomainError::network();
    }
    std::string text = unicode::trimWhitespace(error->description);
    return DomainError::vpnConfigurationFailed(text.empty() ? std::string(defaultText) : std::move(text));
}

DomainError classifyFailedStart(const std::optional<TunnelSystemError>& error) {
    if (const auto provider = providerError(error)) {
        using Code = TunnelProviderError::Code;
        const auto code = TunnelProviderError::codeFromRaw(provider->code);
        if (code == Code::NodeUnreachable || code == Code::ConnectionInvalid || code == Code::NodeRetired) {
            return DomainError::tunnelConnectFailed(provider->description);
        }
    }
    return classify(error);
}

}  // namespace qiv::TunnelFailureClassifier
