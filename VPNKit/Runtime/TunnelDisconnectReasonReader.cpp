#include "VPNKit/Runtime/TunnelDisconnectReasonReader.h"

#include "CoreKit/Unicode.h"
#include "VPNKit/Runtime/TunnelFailureClassifier.h"
#include "VPNKit/Runtime/TunnelProviderError.h"

namespace qiv::TunnelDisconnectReasonReader {
namespace {

std::optional<TunnelDisconnectReason> otherWithText(const std::string& description) {
    std::string text = unicode::trimWhitespace(description);
    if (text.empty()) return std::nullopt;
    return TunnelDisconnectReason::other(std::move(text));
}

}  // namespace

std::optional<TunnelDisconnectReason> reason(const std::optional<TunnelSystemError>& error) {
    if (!error) return std::nullopt;
    if (const auto provider = TunnelFailureClassifier::providerError(error)) {
        using Code = TunnelProviderError::Code;
        switch (TunnelProviderError::codeFromRaw(provider->code).value_or(Code::ConfigMissing)) {
            case Code::ConnectionInvalid: return TunnelDisconnectReason::connectionInvalid();
            case Code::NodeRetired: return TunnelDisconnectReason::nodeRetired();
            case Code::NodeUnreachable: return TunnelDisconnectReason::nodeUnreachable();
            default: return otherWithText(provider->description);
        }
    }
    return otherWithText(error->underlying ? error->underlying->description : error->description);
}

}  // namespace qiv::TunnelDisconnectReasonReader
