#include "VPNSystem/Controller/SystemTunnelController.h"

#include "CoreKit/Log.h"
#include "VPNSystem/Manager/TunnelManagerError.h"

#include <QtCore/QUuid>

#include <chrono>

namespace qiv {
SystemTunnelController::SystemTunnelController(Collaborators collaborators)
    : collaborators_(std::move(collaborators)),
      handoff_(collaborators_.delivery),
      authorization_(TunnelAuthorization::Collaborators{collaborators_.programControl, collaborators_.managers,
                                                        collaborators_.delivery, collaborators_.pendingClear,
                                                        collaborators_.embeddedVersion, gate_}) {}

SystemTunnelController::~SystemTunnelController() {
    lifetime_.end();
}

DomainError SystemTunnelController::mapError(std::exception_ptr failure) {
    return mapTunnelManagerError(std::move(failure));
}

VPNStatus SystemTunnelController::map(const TunnelSessionControlling& session, Date now) {
    return vpnStatusOf({session.status(), session.connectedDate()}, now);
}

std::string SystemTunnelController::newConfigId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

std::string SystemTunnelController::setupLine(const std::optional<EmbeddedTunnelProgram>& embedded,
                                              bool hasServerRequirement) {
    const std::string version = embedded ? embedded->version.description() : std::string("未找到");
    const std::string service = embedded && embedded->machServiceName ? *embedded->machServiceName : "无";
    return "隧道控制：内嵌扩展 " + version + "，配置服务 " + service + "，服务端签名要求 " +
           (hasServerRequirement ? "已设置" : "无（App 未签名）");
}

std::int64_t SystemTunnelController::generation() const {
    std::lock_guard guard(fields_->lock);
    return fields_->generation;
}

std::int64_t SystemTunnelController::raiseGeneration() {
    std::lock_guard guard(fields_->lock);
    return ++fields_->generation;
}

bool SystemTunnelController::isCurrent(std::int64_t token, const CancelToken& cancel) const {
    return !cancel.isCancelled() && generation() == token;
}

void SystemTunnelController::throwUnlessCurrent(std::int64_t token, const CancelToken& cancel) const {
    if (!isCurrent(token, cancel)) throw CancelledError();
}

QCoro::Task<bool> SystemTunnelController::hasPermission() {
    return authorization_.hasPermission();
}

QCoro::Task<void> SystemTunnelController::requestPermission(CancelToken token) {
    return authorization_.requestPermission(std::move(token));
}

QCoro::Task<TunnelAuthorizationStatus> SystemTunnelController::authorizationStatus() {
    return authorization_.authorizationStatus();
}

AsyncStream<TunnelAuthorizationStatus> SystemTunnelController::authorizationUpdates() {
    return authorization_.authorizationUpdates();
}

void SystemTunnelController::openTunnelProgramSettings() {
    qCInfo(Log::vpn()) << "本系统没有隧道程序的设置页：安装时的管理员授权即为批准";
}

QCoro::Task<std::shared_ptr<TunnelManagerHandle>> SystemTunnelController::existingManager() {
    if (auto cached = authorization_.cachedManager()) co_return cached;
    auto loaded = co_await collaborators_.managers.loadOwn();
    if (loaded) authorization_.setCachedManager(loaded);
    co_return loaded;
}

}  // namespace qiv
