#include "TunnelSupport/Service/TunnelConfigService.h"

#include "CoreKit/Log.h"
#include "TunnelSupport/Policy/KernelConfigPolicy.h"

namespace qiv {
namespace {

const QLoggingCategory& sysext() {
    return Log::logger("sysext");
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

TunnelConfigService::TunnelConfigService(RootTunnelConfigStore& store, TunnelDisconnectMarkerStore* markerStore,
                                         std::function<void(const TunnelConfigPayload&)> onStored,
                                         std::function<void()> onCleared, std::string version)
    : store_(store),
      markerStore_(markerStore),
      onStored_(std::move(onStored)),
      onCleared_(std::move(onCleared)),
      version_(std::move(version)) {}

TunnelConfigPayload TunnelConfigService::validate(const Bytes& payload) {
    TunnelConfigPayload decoded = TunnelConfigPayload::decode(payload);
    KernelConfigPolicy::prepare(decoded.config.xrayConfigJSON);
    return decoded;
}

std::optional<std::string> TunnelConfigService::store(const Bytes& payload) const {
    std::optional<TunnelConfigPayload> decoded;
    try {
        decoded = validate(payload);
    } catch (const TunnelConfigPayloadError& error) {
        qCCritical(sysext()).noquote() << text("配置服务：连接配置被拒绝：" + error.description());
        return "连接配置被拒绝：" + error.description();
    } catch (const KernelConfigPolicy::Violation& violation) {
        qCCritical(sysext()).noquote() << text("配置服务：连接配置被拒绝：" + violation.description());
        return "连接配置被拒绝：" + violation.description();
    }
    try {
        store_.save(payload);
    } catch (const RootTunnelConfigStoreError& error) {
        qCCritical(sysext()).noquote() << text("配置服务：连接配置写入失败：" + error.description());
        return "连接配置写入失败：" + error.description();
    }
    qCInfo(sysext()).noquote() << text("配置服务：已写入连接配置：configId " + decoded->config.configId + "，" +
                                       std::to_string(payload.size()) + " 字节");
    if (onStored_) onStored_(*decoded);
    return std::nullopt;
}

bool TunnelConfigService::clear() const {
    try {
        store_.clear();
    } catch (const RootTunnelConfigStoreError& error) {
        qCCritical(sysext()).noquote() << text("配置服务：清除连接配置失败：" + error.description());
        return false;
    }
    if (markerStore_) markerStore_->remove();
    qCInfo(sysext()).noquote() << "配置服务：已清除连接配置";
    if (onCleared_) onCleared_();
    return true;
}

QCoro::Task<std::string> TunnelConfigService::handshake() {
    // A copy: QCoro's co_return moves from a named member.
    std::string version = version_;
    co_return version;
}

QCoro::Task<std::optional<std::string>> TunnelConfigService::storeConfiguration(Bytes payload) {
    co_return store(payload);
}

QCoro::Task<bool> TunnelConfigService::clearConfiguration() {
    co_return clear();
}

TunnelConfigListener::TunnelConfigListener(std::function<std::unique_ptr<Endpoint>()> makeEndpoint,
                                           std::optional<TunnelPeerRequirement> requirement,
                                           TunnelConfigService& service)
    : makeEndpoint_(std::move(makeEndpoint)), requirement_(std::move(requirement)), service_(service) {}

TunnelConfigListener::Endpoint& TunnelConfigListener::start() {
    std::lock_guard guard(lock_);
    if (endpoint_) return *endpoint_;
    endpoint_ = makeEndpoint_();
    endpoint_->resume();
    if (!requirement_) qCCritical(sysext()).noquote() << "取不到本扩展的调用方要求：配置服务将拒绝一切连接";
    return *endpoint_;
}

TunnelConfigService* TunnelConfigListener::accept(const TunnelPeer& peer,
                                                  const std::optional<FileIdentity>& expected) const {
    if (!requirement_) {
        qCCritical(sysext()).noquote() << "拒绝配置服务连接：没有可用的调用方要求";
        return nullptr;
    }
    const TunnelPeerVerdict verdict = check(*requirement_, expected, peer);
    if (verdict != TunnelPeerVerdict::Accepted) {
        qCWarning(sysext()).noquote() << "拒绝配置服务连接：调用方不符合要求";
        return nullptr;
    }
    return &service_;
}

}  // namespace qiv
