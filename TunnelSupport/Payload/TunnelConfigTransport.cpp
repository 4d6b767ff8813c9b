#include "TunnelSupport/Payload/TunnelConfigTransport.h"

#include <utility>

namespace qiv {

std::string_view toWire(TunnelConfigSource source) {
    return source == TunnelConfigSource::StartOptions ? "startOptions" : "rootStore";
}

namespace TunnelConfigTransport {
namespace {

std::string tunnelConfigTransportDescribe(ResolveError::Kind kind) {
    switch (kind) {
        case ResolveError::Kind::Missing: return "没有连接配置：请回到 App 重新连接";
        case ResolveError::Kind::Stale: return "连接配置已更新：请回到 App 重新连接";
        case ResolveError::Kind::Unconfirmed: return "连接配置未经 App 确认：请回到 App 重新连接";
        case ResolveError::Kind::Rejected: break;
    }
    return {};
}

TunnelConfigPayload decodeFrom(TunnelConfigSource source, const Bytes& data) {
    try {
        return TunnelConfigPayload::decode(data);
    } catch (const TunnelConfigPayloadError& error) {
        throw ResolveError::rejected(source, error);
    }
}

}  // namespace

ResolveError::ResolveError(Kind kind) : kind_(kind), description_(tunnelConfigTransportDescribe(kind)) {}

ResolveError ResolveError::rejected(TunnelConfigSource source, TunnelConfigPayloadError error) {
    ResolveError result(Kind::Rejected);
    result.source_ = source;
    result.description_ = std::string(toWire(source)) + " 中的连接配置被拒绝：" + error.description();
    result.payloadError_ = std::move(error);
    return result;
}

TunnelStartOptions startOptions(const std::string& configId) {
    return {{configIdKey, configId}};
}

TunnelStartOptions startOptionsCarrying(Bytes encodedPayload) {
    return {{payloadKey, std::move(encodedPayload)}};
}

nlohmann::json providerConfiguration(const TunnelProviderMeta& meta) {
    return nlohmann::json{{TunnelProviderMeta::key, meta.dictionary()}};
}

void store(const TunnelProviderMeta& meta, nlohmann::json& target) {
    target = providerConfiguration(meta);
}

ResolvedTunnelConfig resolve(const std::optional<TunnelStartOptions>& startOptions,
                             const std::optional<nlohmann::json>& providerConfigurationValue,
                             const std::optional<Bytes>& storedData) {
    const auto meta = TunnelProviderMeta::read(providerConfigurationValue);
    if (!meta || !meta->configId()) throw ResolveError::missing();
    const std::string& expectedId = *meta->configId();

    if (startOptions && !startOptions->empty()) {
        if (const auto carried = startOptions->find(payloadKey); carried != startOptions->end()) {
            // Once the options carry a payload, the root store is not consulted.
            const Bytes* bytes = std::get_if<Bytes>(&carried->second);
            if (bytes == nullptr) {
                throw ResolveError::rejected(TunnelConfigSource::StartOptions,
                                             TunnelConfigPayloadError::invalidValueType());
            }
            if (!meta->payloadSHA256() || TunnelProviderMeta::digest(*bytes) != *meta->payloadSHA256()) {
                throw ResolveError::unconfirmed();
            }
            TunnelConfigPayload payload = decodeFrom(TunnelConfigSource::StartOptions, *bytes);
            if (payload.config.configId != expectedId) throw ResolveError::stale();
            return {std::move(payload), TunnelConfigSource::StartOptions};
        }
        if (const auto named = startOptions->find(configIdKey); named != startOptions->end()) {
            const std::string* id = std::get_if<std::string>(&named->second);
            if (id == nullptr || *id != expectedId) throw ResolveError::stale();
        }
    }
    if (!storedData) throw ResolveError::missing();
    TunnelConfigPayload payload = decodeFrom(TunnelConfigSource::RootStore, *storedData);
    if (payload.config.configId != expectedId) throw ResolveError::stale();
    return {std::move(payload), TunnelConfigSource::RootStore};
}

}  // namespace TunnelConfigTransport
}  // namespace qiv
