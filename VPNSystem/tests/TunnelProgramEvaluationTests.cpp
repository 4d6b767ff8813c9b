#include "VPNSystem/Install/TunnelProgramControl.h"
#include "VPNSystem/Install/TunnelProgramEvaluation.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Approval = TunnelProgramApproval;
namespace Evaluation = TunnelProgramEvaluation;

const TunnelProgramVersion embedded{"112", "1.4.0"};

TunnelProgramRecord copy(TunnelProgramVersion version, bool enabled, bool awaiting = false, bool uninstalling = false) {
    return {std::move(version), enabled, awaiting, uninstalling};
}

TEST(TunnelProgramEvaluation, InstalledCopiesGiveTheApprovalAndWhetherToReplace) {
    const struct {
        const char* name;
        std::vector<TunnelProgramRecord> records;
        std::optional<TunnelProgramVersion> embedded;
        Evaluation::Result expected;
    } cases[] = {
        {"nothing installed", {}, embedded, {Approval::notInstalled(), false}},
        {"same version enabled", {copy(embedded, true)}, embedded, {Approval::approved(), false}},
        {"older enabled, the current one leaving",
         {copy(embedded, false, false, true), copy({"100", "1.3.0"}, true)},
         embedded,
         {Approval::approved(), true}},
        {"same short version, other build", {copy({"111", "1.4.0"}, true)}, embedded, {Approval::approved(), true}},
        {"newer enabled", {copy({"200", "2.0.0"}, true)}, embedded, {Approval::approved(), true}},
        {"versions compared as texts", {copy({"0112", "1.4.0"}, true)}, embedded, {Approval::approved(), true}},
        {"one of two enabled matches",
         {copy({"100", "1.3.0"}, true), copy(embedded, true)},
         embedded,
         {Approval::approved(), false}},
        {"no embedded version: never replaced",
         {copy({"100", "1.3.0"}, true)},
         std::nullopt,
         {Approval::approved(), false}},
        {"only copies leaving", {copy(embedded, true, false, true)}, embedded, {Approval::notInstalled(), false}},
        {"disabled, awaiting approval",
         {copy({"100", "1.3.0"}, false, true)},
         embedded,
         {Approval::awaitingApproval(), false}},
        {"disabled, not awaiting", {copy(embedded, false)}, embedded, {Approval::notInstalled(), false}},
        {"leaving copy awaiting does not count",
         {copy(embedded, false, true, true)},
         embedded,
         {Approval::notInstalled(), false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Evaluation::evaluate(c.records, c.embedded), c.expected) << c.name;
    }
}

TEST(TunnelProgramEvaluation, MergeKeepsARememberedRebootOrFailureOnlyAgainstAnAbsentCopy) {
    const auto failed = Approval::failed("坏了");
    const struct {
        Approval current;
        Approval queried;
        Approval expected;
    } cases[] = {
        {Approval::unknown(), Approval::notInstalled(), Approval::notInstalled()},
        {Approval::approved(), Approval::awaitingApproval(), Approval::awaitingApproval()},
        {Approval::notInstalled(), Approval::approved(), Approval::approved()},
        {Approval::awaitingApproval(), failed, failed},
        {Approval::requiresReboot(), Approval::notInstalled(), Approval::requiresReboot()},
        {Approval::requiresReboot(), Approval::awaitingApproval(), Approval::requiresReboot()},
        {Approval::requiresReboot(), Approval::approved(), Approval::approved()},
        {Approval::requiresReboot(), Approval::unknown(), Approval::unknown()},
        {failed, Approval::notInstalled(), failed},
        {failed, Approval::awaitingApproval(), Approval::awaitingApproval()},
        {failed, Approval::approved(), Approval::approved()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Evaluation::merge(c.current, c.queried), c.expected)
            << static_cast<int>(c.current.kind()) << " + " << static_cast<int>(c.queried.kind());
    }
}

TEST(TunnelProgramEvaluation, ActivationErrorsDependOnWhetherACopyWasBeingReplaced) {
    const struct {
        Approval approval;
        bool replacing;
        std::optional<DomainError::Kind> kind;
        std::string detail;
    } cases[] = {
        {Approval::approved(), false, std::nullopt, ""},
        {Approval::approved(), true, std::nullopt, ""},
        {Approval::unknown(), false, DomainError::Kind::VpnPermissionDenied, ""},
        {Approval::notInstalled(), true, DomainError::Kind::VpnPermissionDenied, ""},
        {Approval::awaitingApproval(), false, DomainError::Kind::VpnPermissionDenied, ""},
        {Approval::requiresReboot(), false, DomainError::Kind::VpnConfigurationFailed,
         "需要重启电脑后才能完成隧道程序安装"},
        {Approval::requiresReboot(), true, DomainError::Kind::VpnConfigurationFailed,
         "需要重启电脑后才能完成隧道程序更新"},
        {Approval::failed("需要授权"), false, DomainError::Kind::VpnConfigurationFailed, "隧道程序未能启用：需要授权"},
        {Approval::failed("需要授权"), true, DomainError::Kind::VpnConfigurationFailed, "隧道程序更新失败：需要授权"},
    };
    for (const auto& c : cases) {
        const auto error = Evaluation::activationError(c.approval, c.replacing);
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << static_cast<int>(c.approval.kind());
        if (!error) continue;
        EXPECT_EQ(error->kind(), *c.kind);
        if (!c.detail.empty()) EXPECT_EQ(error->detail(), c.detail);
    }
}

TEST(TunnelProgramEvaluation, InstallerExitsBecomeApprovalsWithTheirExplanations) {
    using Kind = TunnelInstallerExit::Kind;
    const struct {
        TunnelInstallerExit exit;
        Approval expected;
    } cases[] = {
        {{Kind::Exited, 0}, Approval::approved()},
        {{Kind::Exited, 100}, Approval::requiresReboot()},
        {{Kind::Exited, 126}, Approval::awaitingApproval()},
        {{Kind::Exited, 11}, Approval::awaitingApproval()},
        {{Kind::Exited, 12}, Approval::awaitingApproval()},
        {{Kind::Exited, 127}, Approval::notInstalled()},
        {{Kind::Exited, 1}, Approval::failed("系统扩展错误 1")},
        {{Kind::Exited, 14}, Approval::failed("系统扩展错误 14")},
        {{Kind::Exited, 4}, Approval::failed("安装目录中找不到隧道程序，请重新安装")},
        {{Kind::Exited, 10}, Approval::failed("被系统策略禁止（可能由管理员的授权规则限制）")},
        {{Kind::Exited, 13}, Approval::failed("需要授权")},
        {{Kind::FailedToStart, 0}, Approval::failed("找不到 pkexec，无法安装隧道程序")},
        {{Kind::Crashed, 9}, Approval::failed("隧道程序安装程序意外退出")},
        {{Kind::NoAuthorizationAgent, 127}, Approval::failed("无法弹出系统授权窗口（没有运行 polkit 身份验证代理）")},
        {{Kind::NoAuthorization, 127}, Approval::failed("无法弹出系统授权窗口（polkit 授权服务不可用）")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TunnelProgramControl::approval(c.exit), c.expected) << c.exit.status;
    }
    EXPECT_EQ(Evaluation::explain(-3), "系统扩展错误 -3");
    EXPECT_EQ(Evaluation::explain(2), "缺少系统扩展权限（未签名构建）");
}

// Every explanation the user may read, written out apart from the code.
TEST(TunnelProgramEvaluation, EachInstallerFailureHasItsOwnExplanation) {
    const std::pair<int, const char*> texts[] = {
        {2, "缺少系统扩展权限（未签名构建）"},
        {3, "请先安装「Qiv 浏览器」，再从安装位置打开"},
        {4, "安装目录中找不到隧道程序，请重新安装"},
        {5, "隧道程序缺少标识，请重新安装"},
        {6, "隧道程序标识重复，请重新安装"},
        {7, "隧道程序类型无法识别，请重新安装"},
        {8, "隧道程序文件已损坏，请重新安装"},
        {9, "隧道程序校验失败，请重新安装"},
        {10, "被系统策略禁止（可能由管理员的授权规则限制）"},
        {11, "请求已取消"},
        {12, "请求已取消"},
        {13, "需要授权"},
        {0, "系统扩展错误 0"},
        {1, "系统扩展错误 1"},
        {14, "系统扩展错误 14"},
    };
    for (const auto& [status, text] : texts) EXPECT_EQ(Evaluation::explain(status), text) << status;
}

TEST(TunnelProgramEvaluation, UnitStatesBecomeRecordsOfTheInstalledCopy) {
    const struct {
        TunnelServiceUnitState unit;
        bool enabled;
        bool leaving;
    } cases[] = {
        {{"loaded", "active", "enabled"}, true, false},    {{"loaded", "activating", "enabled-runtime"}, true, false},
        {{"loaded", "reloading", "static"}, true, false},  {{"loaded", "failed", "enabled"}, false, false},
        {{"loaded", "inactive", "enabled"}, false, false}, {{"loaded", "active", "disabled"}, false, false},
        {{"not-found", "inactive", ""}, false, true},      {{"masked", "inactive", "masked"}, false, true},
        {{"loaded", "active", "masked"}, false, true},
    };
    for (const auto& c : cases) {
        const auto record = TunnelProgramControl::record(embedded, c.unit);
        EXPECT_EQ(record.isEnabled, c.enabled)
            << c.unit.loadState << "/" << c.unit.activeState << "/" << c.unit.unitFileState;
        EXPECT_EQ(record.isUninstalling, c.leaving) << c.unit.loadState << "/" << c.unit.unitFileState;
        EXPECT_FALSE(record.isAwaitingUserApproval);
        EXPECT_EQ(record.version, embedded);
    }
}

}  // namespace
}  // namespace qiv
