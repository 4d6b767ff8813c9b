#include "VPNSystem/Manager/TunnelManagerError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qiv {
namespace {

TEST(TunnelManagerError, EveryFailureBecomesOneDomainError) {
    const struct {
        std::exception_ptr failure;
        DomainError::Kind kind;
        std::string detail;
    } cases[] = {
        {std::make_exception_ptr(DomainError::network()), DomainError::Kind::Network, ""},
        {std::make_exception_ptr(TunnelManagerError(1, "x")), DomainError::Kind::VpnConfigurationFailed,
         "VPN 配置无效"},
        {std::make_exception_ptr(TunnelManagerError(2, "x")), DomainError::Kind::VpnConfigurationFailed,
         "VPN 配置已停用"},
        {std::make_exception_ptr(TunnelManagerError(3, "x")), DomainError::Kind::VpnConfigurationFailed,
         "隧道启动失败"},
        {std::make_exception_ptr(TunnelManagerError(4, "x")), DomainError::Kind::VpnConfigurationFailed,
         "VPN 配置已变更，请重试"},
        {std::make_exception_ptr(TunnelManagerError(5, "x")), DomainError::Kind::VpnPermissionDenied, ""},
        {std::make_exception_ptr(TunnelManagerError(6, "x")), DomainError::Kind::VpnConfigurationFailed,
         "VPN 配置未知错误"},
        {std::make_exception_ptr(TunnelManagerError(7, "隧道程序没有运行")), DomainError::Kind::VpnConfigurationFailed,
         "隧道程序没有运行"},
        {std::make_exception_ptr(std::runtime_error("别的错误")), DomainError::Kind::VpnConfigurationFailed,
         "别的错误"},
    };
    for (const auto& c : cases) {
        const DomainError error = mapTunnelManagerError(c.failure);
        EXPECT_EQ(error.kind(), c.kind) << c.detail;
        if (!c.detail.empty()) EXPECT_EQ(error.detail(), c.detail);
    }
}

}  // namespace
}  // namespace qiv
