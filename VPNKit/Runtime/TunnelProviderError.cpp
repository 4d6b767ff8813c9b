#include "VPNKit/Runtime/TunnelProviderError.h"

namespace qiv::TunnelProviderError {

std::optional<Code> codeFromRaw(std::int64_t raw) {
    for (const Code code : allCodes) {
        if (static_cast<std::int64_t>(code) == raw) return code;
    }
    return std::nullopt;
}

TunnelSystemError make(Code code, std::string message) {
    return {.domain = domain,
            .code = static_cast<std::int64_t>(code),
            .description = std::move(message),
            .underlying = nullptr};
}

Code expiryCode(TunnelExpiryReason) {
    return Code::Expired;
}

TunnelSystemError expiryError(TunnelExpiryReason reason) {
    return make(expiryCode(reason), "连接配置已过期");
}

}  // namespace qiv::TunnelProviderError
