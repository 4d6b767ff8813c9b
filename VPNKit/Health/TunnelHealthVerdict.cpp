#include "VPNKit/Health/TunnelHealthVerdict.h"

namespace qiv {

std::string_view toWire(TunnelHealthVerdict verdict) {
    switch (verdict) {
        case TunnelHealthVerdict::Invalid: return "invalid";
        case TunnelHealthVerdict::Retired: return "retired";
        case TunnelHealthVerdict::Unreachable: return "unreachable";
    }
    return "invalid";
}

namespace TunnelHealthVerdicts {

TunnelProviderError::Code errorCode(TunnelHealthVerdict verdict) {
    switch (verdict) {
        case TunnelHealthVerdict::Invalid: return TunnelProviderError::Code::ConnectionInvalid;
        case TunnelHealthVerdict::Retired: return TunnelProviderError::Code::NodeRetired;
        case TunnelHealthVerdict::Unreachable: return TunnelProviderError::Code::NodeUnreachable;
    }
    return TunnelProviderError::Code::ConnectionInvalid;
}

std::string disconnectMessage(TunnelHealthVerdict verdict) {
    switch (verdict) {
        case TunnelHealthVerdict::Invalid: return "连接已失效，请回到 App 重新连接";
        case TunnelHealthVerdict::Retired: return "服务器已下线，已为你断开";
        case TunnelHealthVerdict::Unreachable: return "节点暂时连不上，已为你断开";
    }
    return {};
}

std::optional<TunnelHealthNotice> notice(TunnelHealthVerdict verdict) {
    if (verdict != TunnelHealthVerdict::Invalid) return std::nullopt;
    return TunnelHealthNotice{"连接已失效，请打开 App", "当前连接无法访问网络，已为你断开。请重新连接。"};
}

TunnelSystemError providerError(TunnelHealthVerdict verdict) {
    return TunnelProviderError::make(errorCode(verdict), disconnectMessage(verdict));
}

}  // namespace TunnelHealthVerdicts
}  // namespace qiv
