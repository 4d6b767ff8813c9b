#include "VPNSystem/Install/TunnelProgramEvaluation.h"

#include <algorithm>

namespace qiv::TunnelProgramEvaluation {

using Kind = TunnelProgramApproval::Kind;

Result evaluate(const std::vector<TunnelProgramRecord>& records, const std::optional<TunnelProgramVersion>& embedded) {
    std::vector<TunnelProgramRecord> active;
    std::copy_if(records.begin(), records.end(), std::back_inserter(active),
                 [](const auto& record) { return !record.isUninstalling; });
    std::vector<TunnelProgramRecord> enabled;
    std::copy_if(active.begin(), active.end(), std::back_inserter(enabled),
                 [](const auto& record) { return record.isEnabled; });
    if (enabled.empty()) {
        const bool awaiting =
            std::any_of(active.begin(), active.end(), [](const auto& record) { return record.isAwaitingUserApproval; });
        return {awaiting ? TunnelProgramApproval::awaitingApproval() : TunnelProgramApproval::notInstalled(), false};
    }
    const bool current = !embedded || std::any_of(enabled.begin(), enabled.end(), [&](const auto& record) {
        return record.version.bundleVersion == embedded->bundleVersion &&
               record.version.shortVersion == embedded->shortVersion;
    });
    return {TunnelProgramApproval::approved(), !current};
}

TunnelProgramApproval merge(const TunnelProgramApproval& current, const TunnelProgramApproval& queried) {
    const bool queriedAbsent = queried.kind() == Kind::NotInstalled || queried.kind() == Kind::AwaitingApproval;
    if (current.kind() == Kind::RequiresReboot && queriedAbsent) return current;
    if (current.kind() == Kind::Failed && queried.kind() == Kind::NotInstalled) return current;
    return queried;
}

std::optional<DomainError> activationError(const TunnelProgramApproval& approval, bool replacing) {
    switch (approval.kind()) {
        case Kind::Approved: return std::nullopt;
        case Kind::Unknown:
        case Kind::NotInstalled:
        case Kind::AwaitingApproval: return DomainError::vpnPermissionDenied();
        case Kind::RequiresReboot:
            return DomainError::vpnConfigurationFailed(replacing ? "需要重启电脑后才能完成隧道程序更新"
                                                                 : "需要重启电脑后才能完成隧道程序安装");
        case Kind::Failed:
            return DomainError::vpnConfigurationFailed((replacing ? "隧道程序更新失败：" : "隧道程序未能启用：") +
                                                       approval.text());
    }
    return DomainError::vpnPermissionDenied();
}

std::string explain(int exitStatus) {
    switch (exitStatus) {
        case 2: return "缺少系统扩展权限（未签名构建）";
        case 3: return "请先安装「Qiv 浏览器」，再从安装位置打开";
        case 4: return "安装目录中找不到隧道程序，请重新安装";
        case 5: return "隧道程序缺少标识，请重新安装";
        case 6: return "隧道程序标识重复，请重新安装";
        case 7: return "隧道程序类型无法识别，请重新安装";
        case 8: return "隧道程序文件已损坏，请重新安装";
        case 9: return "隧道程序校验失败，请重新安装";
        case 10: return "被系统策略禁止（可能由管理员的授权规则限制）";
        case 11:
        case 12: return "请求已取消";
        case 13: return "需要授权";
        default: return "系统扩展错误 " + std::to_string(exitStatus);
    }
}

}  // namespace qiv::TunnelProgramEvaluation
