#include "VPNSystem/Install/TunnelProgramControl.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Log.h"
#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"
#include "VPNSystem/Install/TunnelProgramEvaluation.h"

#include <set>

namespace qiv {

namespace {

using Records = std::optional<std::vector<TunnelProgramRecord>>;
namespace Exit = TunnelInstallerStatus;

}  // namespace

TunnelProgramControl::TunnelProgramControl(std::string identifier, Collaborators collaborators)
    : identifier_(std::move(identifier)), collaborators_(collaborators) {}

TunnelProgramRecord TunnelProgramControl::record(const TunnelProgramVersion& version,
                                                 const TunnelServiceUnitState& unit) {
    static const std::set<std::string> enabledFiles{"enabled", "enabled-runtime", "static"};
    static const std::set<std::string> running{"active", "activating", "reloading"};
    const bool leaving = unit.loadState == "not-found" || unit.loadState == "masked" || unit.unitFileState == "masked";
    const bool enabled =
        unit.loadState == "loaded" && enabledFiles.count(unit.unitFileState) > 0 && running.count(unit.activeState) > 0;
    return {version, enabled && !leaving, false, leaving};
}

TunnelProgramApproval TunnelProgramControl::approval(const TunnelInstallerExit& exit) {
    switch (exit.kind) {
        case TunnelInstallerExit::Kind::FailedToStart:
            return TunnelProgramApproval::failed("找不到 pkexec，无法安装隧道程序");
        case TunnelInstallerExit::Kind::Crashed: return TunnelProgramApproval::failed("隧道程序安装程序意外退出");
        case TunnelInstallerExit::Kind::NoAuthorizationAgent:
            return TunnelProgramApproval::failed("无法弹出系统授权窗口（没有运行 polkit 身份验证代理）");
        case TunnelInstallerExit::Kind::NoAuthorization:
            return TunnelProgramApproval::failed("无法弹出系统授权窗口（polkit 授权服务不可用）");
        case TunnelInstallerExit::Kind::Exited: break;
    }
    switch (exit.status) {
        case Exit::installed: return TunnelProgramApproval::approved();
        case Exit::restartRequired: return TunnelProgramApproval::requiresReboot();
        case Exit::cancelled:
        case Exit::superseded:
        case Exit::dialogDismissed:
            // The user can still say yes on the next request.
            return TunnelProgramApproval::awaitingApproval();
        case Exit::notAuthorized: return TunnelProgramApproval::notInstalled();
        default: return TunnelProgramApproval::failed(TunnelProgramEvaluation::explain(exit.status));
    }
}

TunnelProgramApproval TunnelProgramControl::timedOut() {
    return TunnelProgramApproval::failed("系统授权长时间没有回应，已停止等待");
}

QCoro::Task<Records> TunnelProgramControl::readRecords() {
    const auto manifest = EmbeddedTunnelProgram::readManifest(collaborators_.installedManifest);
    if (!manifest) co_return std::vector<TunnelProgramRecord>{};
    // A manifest of another program, or one the installer left half written, is no copy of ours.
    const auto installed = EmbeddedTunnelProgram::parse(manifest, identifier_);
    if (!installed) co_return std::vector<TunnelProgramRecord>{};
    const auto unit = co_await collaborators_.services.unitState(unitName);
    if (!unit) co_return std::nullopt;
    co_return std::vector<TunnelProgramRecord>{record(installed->version, *unit)};
}

QCoro::Task<Records> TunnelProgramControl::queryRecords() {
    if (identifier_.empty()) co_return std::nullopt;
    OneShot<Records> answer(std::nullopt);
    // Started and left running: a late answer after the limit finds the shot decided and is dropped.
    (void)[](TunnelProgramControl * control, OneShot<Records> shot)->QCoro::Task<void> {
        shot.resolve(co_await control->readRecords());
    }
    (this, answer);
    auto records = co_await withDeadline(collaborators_.sleeper, queryTimeLimit, answer, Records{});
    if (!records) qCWarning(Log::vpn()) << "查询系统扩展状态没有回应";
    co_return records;
}

QCoro::Task<TunnelProgramApproval> TunnelProgramControl::activate(
    std::function<void(TunnelProgramApproval)> onStateChange, CancelToken token) {
    if (identifier_.empty()) co_return TunnelProgramApproval::failed("缺少系统扩展标识");
    if (token.isCancelled()) co_return TunnelProgramApproval::awaitingApproval();
    OneShot<TunnelProgramApproval> answer(TunnelProgramApproval::awaitingApproval());
    // Stopped by the caller, or at the time limit. The run holds it, so that the
    // caller's cancel reaches the installer after this wait has ended.
    const CancelSource run = CancelSource::linkedTo(token);
    qCInfo(Log::vpn()) << "提交系统扩展激活请求";
    // The consent dialog comes up at once.
    qCInfo(Log::vpn()) << "系统扩展等待用户批准";
    if (onStateChange) onStateChange(TunnelProgramApproval::awaitingApproval());
    (void)[](TunnelProgramInstaller & installer, std::function<void(TunnelProgramApproval)> report,
             OneShot<TunnelProgramApproval> shot, CancelSource stopping)
        ->QCoro::Task<void> {
        const TunnelInstallerExit exit = co_await installer.install(stopping.token());
        TunnelProgramApproval result = approval(exit);
        const bool tookEffect = result.kind() == TunnelProgramApproval::Kind::Approved ||
                                result.kind() == TunnelProgramApproval::Kind::RequiresReboot;
        // An installer stopped because its caller called the request off, or
        // because the time limit passed, has not failed on its own: nothing
        // changed, and the activation has already been answered.
        if (stopping.isCancelled() && !tookEffect) result = TunnelProgramApproval::awaitingApproval();
        switch (result.kind()) {
            case TunnelProgramApproval::Kind::Approved: qCInfo(Log::vpn()) << "系统扩展激活完成"; break;
            case TunnelProgramApproval::Kind::RequiresReboot: qCInfo(Log::vpn()) << "系统扩展将在重启后生效"; break;
            case TunnelProgramApproval::Kind::AwaitingApproval:
                qCInfo(Log::vpn()) << "系统扩展激活请求被取代或取消";
                shot.resolve(result);
                co_return;  // no state to report: nothing changed
            case TunnelProgramApproval::Kind::NotInstalled: qCInfo(Log::vpn()) << "系统扩展激活未获授权"; break;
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
    Deadline<TunnelProgramApproval> limit(collaborators_.sleeper, authorizationTimeLimit, answer, timedOut());
    const TunnelProgramApproval outcome = co_await answer.wait(token);
    limit.cancel();
    if (!token.isCancelled() && outcome == timedOut()) {
        run.cancel();
        qCCritical(Log::vpn()) << "系统扩展激活超时：没有等到管理员授权或安装程序结束";
        if (onStateChange) onStateChange(outcome);
    }
    co_return outcome;
}

}  // namespace qiv
