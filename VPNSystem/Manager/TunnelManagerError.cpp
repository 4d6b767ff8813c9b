#include "VPNSystem/Manager/TunnelManagerError.h"

namespace qiv {

DomainError mapTunnelManagerError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DomainError& error) {
        return error;
    } catch (const TunnelManagerError& error) {
        switch (error.code()) {
            case TunnelManagerError::ConfigurationInvalid: return DomainError::vpnConfigurationFailed("VPN 配置无效");
            case TunnelManagerError::ConfigurationDisabled:
                return DomainError::vpnConfigurationFailed("VPN 配置已停用");
            case TunnelManagerError::ConnectionFailed: return DomainError::vpnConfigurationFailed("隧道启动失败");
            case TunnelManagerError::ConfigurationStale:
                return DomainError::vpnConfigurationFailed("VPN 配置已变更，请重试");
            case TunnelManagerError::ConfigurationReadWriteFailed: return DomainError::vpnPermissionDenied();
            case TunnelManagerError::ConfigurationUnknown:
                return DomainError::vpnConfigurationFailed("VPN 配置未知错误");
            default: return DomainError::vpnConfigurationFailed(error.description());
        }
    } catch (const std::exception& error) {
        return DomainError::vpnConfigurationFailed(error.what());
    } catch (...) {
        return DomainError::vpnConfigurationFailed("VPN 配置未知错误");
    }
}

}  // namespace qiv
