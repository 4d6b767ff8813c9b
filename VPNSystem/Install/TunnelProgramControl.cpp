#include "VPNSystem/Extension/SystemExtensionControl.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Log.h"
#include "TunnelSupport/Install/EmbeddedSystemExtension.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"
#include "VPNSystem/Extension/SystemExtensionEvaluation.h"

#include <set>

namespace qiv {

namespace {

using Records = std::optional<std::vector<SystemExtensionRecord>>;
namespace Exit = TunnelInstallerStatus;

}  // namespace

SystemExtensionControl::SystemExtensionControl(std::string identifier, Collaborators collaborators)
    : identifier_(std::move(identifier)), collaborators_(collaborators) {}

SystemExtensionRecord SystemExtensionControl::record(const SystemExtensionVersion& version,
                                                     const TunnelServiceUnitState& unit) {
    static const std::set<std::string> enabledFiles{"enabled", "enabled-runtime", "static"};
    static const std::set<std::string> running{"active", "activating", "reloading"};
    const bool leaving = unit.loadState == "not-found" || unit.loadState == "masked" || unit.unitFileState == "masked";
    const bool enabled =
        unit.loadState == "loaded" && enabledFiles.count(unit.unitFileState) > 0 && running.count(unit.activeState) > 0;
    return {version, enabled && !leaving, false, leaving};
}

SystemExtensionApproval SystemExtensionControl::approval(const TunnelInstallerExit& exit) {
    switch (exit.kind) {
        case TunnelInstallerExit::Kind::FailedToStart:
            return SystemExtensionApproval::failed("找不到 pkexec，无法安装隧道程序");
        case TunnelInstallerExit::Kind::Crashed: return SystemExtensionApproval::failed("隧道程序安装程序意外退出");
        case TunnelInstallerExit::Kind::NoAuthorizationAgent:
            return SystemExtensionApproval::failed("无法弹出系统授权窗口（没有运行 polkit 身份验证代理）");
        case TunnelInstallerExit::Kind::NoAuthorization:
            return SystemExtensionApproval::failed("无法弹出系统授权窗口（polkit 授权服务不可用）");
        case TunnelInstallerExit::Kind::Exited: break;
    }
    switch (exit.status) {
        case Exit::installed: return SystemExtensionApproval::approved();
        case Exit::restartRequired: return SystemExtensionApproval::requiresReboot();
        case Exit::cancelled:
        case Exit::superseded:
        case Exit::dialogDismissed:
            // The user can still say yes on the next request.
            return SystemExtensionApproval::awaitingApproval();
        case Exit::notAuthorized: return SystemExtensionApproval::notInstalled();
        default: return SystemExtensionApproval::failed(SystemExtensionEvaluation::explain(exit.status));
    }
}

SystemExtensionApproval SystemExtensionControl::timedOut() {
    return SystemExtensionApproval::failed("系统授权长时间没有回应，已停止等待");
}

QCoro::Task<Records> SystemExtensionControl::readRecords() {
    const auto manifest = EmbeddedSystemExtension::readManifest(collaborators_.installedManifest);
    if (!manifest) co_return std::vector<SystemExtensionRecord>{};
    // A manifest of another program, or one the installer left half written, is no copy of ours.
    const auto installed = EmbeddedSystemExtension::parse(manifest, identifier_);
    if (!installed) co_return std::vector<SystemExtensionRecord>{};
    const auto unit = co_await collaborators_.services.unitState(unitName);
    if (!unit) co_return std::nullopt;
    co_return std::vector<SystemExtensionRecord>{record(installed->version, *unit)};
}

QCoro::Task<Records> SystemExtensionControl::queryRecords() {
    if (identifier_.empty()) co_return std::nullopt;
    OneShot<Records> answer(std::nullopt);
    // Started and left running: a late answer after the limit finds the shot decided and is dropped.
    (void)[](SystemExtensionControl * control, OneShot<Records> shot)->QCoro::Task<void> {
        shot.resolve(co_await control->readRecords());
    }
    (this, answer);
    auto records = co_await withDeadline(collaborators_.sleeper, queryTimeLimit, answer, Records{});
    if (!records) qCWarning(Log::vpn()) << "查询系统扩展状态没有回应";
    co_return records;
}

QCoro::Task<SystemExtensionApproval> SystemExtensionControl::activate(
    std::function<void(SystemExtensionApproval)> onStateChange, CancelToken token) {
    if (identifier_.empty()) co_return SystemExtensionApproval::failed("缺少系统扩展标识");
    if (token.isCancelled()) co_return SystemExtensionApproval::awaitingApproval();
    OneShot<SystemExtensionApproval> answer(SystemExtensionApproval::awaitingApproval());
    // Stopped by the caller, or at the time limit. The run holds it, so that the
    // caller's cancel reaches the installer after this wait has ended.
    const CancelSource run = CancelSource::linkedTo(token);
    qCInfo(Log::vpn()) << "提交系统扩展激活请求";
    // The consent dialog comes up at once.
    qCInfo(Log::vpn()) << "系统扩展等待用户批准";
    if (onStateChange) onStateChange(SystemExtensionApproval::awaitingApproval());
    (void)[](TunnelProgramInstaller & installer, std::function<void(SystemExtensionApproval)> report,
             OneShot<SystemExtensionApproval> shot, CancelSource stopping)
        ->QCoro::Task<void> {
        const TunnelInstallerExit exit = co_await installer.install(stopping.token());
        SystemExtensionApproval result = approval(exit);
        const bool tookEffect = result.kind() == SystemExtensionApproval::Kind::Approved ||
                                result.kind() == SystemExtensionApproval::Kind::RequiresReboot;
        // An installer stopped because its caller called the request off, or
        // because the time limit passed, has not failed on its own: nothing
        // changed, and the activation has already been answered.
        if (stopping.isCancelled() && !tookEffect) result = SystemExtensionApproval::awaitingApproval();
        switch (result.kind()) {
            case SystemExtensionApproval::Kind::Approved: qCInfo(Log::vpn()) << "系统扩展激活完成"; break;
            case SystemExtensionApproval::Kind::RequiresReboot: qCInfo(Log::vpn()) << "系统扩展将在重启后生效"; break;
            case SystemExtensionApproval::Kind::AwaitingApproval:
                qCInfo(Log::vpn()) << "系统扩展激活请求被取代或取消";
                shot.resolve(result);
                co_return;  // no state to report: nothing changed
            case SystemExtensionApproval::Kind::NotInstalled: qCInfo(Log::vpn()) << "系统扩展激活未获授权"; break;
            default:
                qCCritical(Log::vpn()).noquote()
                    << QStringLiteral("系统扩展激活失败：%1").arg(QString::fromStdString(result.text()));
                break;
        }
        if (report) report(result);
        shot.resolve(result);
    }
    (collaborators_.installer, onStateChange, answer, run);
    // A dialog nobody answers, or a pkexec that never gets to ask, is not waited on for ever.
    Deadline<SystemExtensionApproval> limit(collaborators_.sleeper, authorizationTimeLimit, answer, timedOut());
    const SystemExtensionApproval outcome = co_await answer.wait(token);
    limit.cancel();
    if (!token.isCancelled() && outcome == timedOut()) {
        run.cancel();
        qCCritical(Log::vpn()) << "系统扩展激活超时：没有等到管理员授权或安装程序结束";
        if (onStateChange) onStateChange(outcome);
    }
    co_return outcome;
}

}  // namespace qiv
