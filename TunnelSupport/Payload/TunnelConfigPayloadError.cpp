#include "TunnelSupport/Payload/TunnelConfigPayloadError.h"

#include <utility>

namespace qiv {
namespace {

std::string describe(TunnelConfigPayloadError::Kind kind, std::int64_t first, std::int64_t second,
                     const std::string& detail) {
    using Kind = TunnelConfigPayloadError::Kind;
    switch (kind) {
        case Kind::PayloadTooLarge:
            return "连接配置过大（" + std::to_string(first) + " 字节，上限 " + std::to_string(second) + "）";
        case Kind::KernelConfigTooLarge:
            return "内核配置过大（" + std::to_string(first) + " 字节，上限 " + std::to_string(second) + "）";
        case Kind::UnsupportedVersion:
            return "连接配置格式版本 " + std::to_string(first) + " 不受支持（扩展支持 " + std::to_string(second) +
                   "），请更新 App 与系统扩展到同一版本";
        case Kind::Malformed: return "连接配置无法解析：" + detail;
        case Kind::InvalidConfig: return "连接配置不合法：" + detail;
        case Kind::InvalidValueType: return "连接配置的值类型不对（应为二进制数据）";
    }
    return "连接配置无法解析：" + detail;
}

}  // namespace

TunnelConfigPayloadError::TunnelConfigPayloadError(Kind kind, std::int64_t first, std::int64_t second,
                                                   std::string detail)
    : kind_(kind),
      first_(first),
      second_(second),
      detail_(std::move(detail)),
      description_(describe(kind_, first_, second_, detail_)) {}

TunnelConfigPayloadError TunnelConfigPayloadError::payloadTooLarge(std::int64_t bytes, std::int64_t limit) {
    return TunnelConfigPayloadError(Kind::PayloadTooLarge, bytes, limit, {});
}
TunnelConfigPayloadError TunnelConfigPayloadError::kernelConfigTooLarge(std::int64_t bytes, std::int64_t limit) {
    return TunnelConfigPayloadError(Kind::KernelConfigTooLarge, bytes, limit, {});
}
TunnelConfigPayloadError TunnelConfigPayloadError::unsupportedVersion(std::int64_t found, std::int64_t supported) {
    return TunnelConfigPayloadError(Kind::UnsupportedVersion, found, supported, {});
}
TunnelConfigPayloadError TunnelConfigPayloadError::malformed(std::string detail) {
    return TunnelConfigPayloadError(Kind::Malformed, 0, 0, std::move(detail));
}
TunnelConfigPayloadError TunnelConfigPayloadError::invalidConfig(std::string detail) {
    return TunnelConfigPayloadError(Kind::InvalidConfig, 0, 0, std::move(detail));
}
TunnelConfigPayloadError TunnelConfigPayloadError::invalidValueType() {
    return TunnelConfigPayloadError(Kind::InvalidValueType, 0, 0, {});
}

}  // namespace qiv
