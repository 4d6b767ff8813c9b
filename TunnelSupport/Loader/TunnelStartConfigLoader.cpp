#include "TunnelSupport/Loader/TunnelStartConfigLoader.h"

#include "TunnelSupport/Policy/KernelConfigPolicy.h"

namespace qiv {

using TunnelConfigTransport::ResolveError;

TunnelStartConfigLoader::TunnelStartConfigLoader(RootTunnelConfigStore& store, TunnelDisconnectMarkerStore* markerStore,
                                                 Report report)
    : store_(store), markerStore_(markerStore), report_(std::move(report)) {}

void TunnelStartConfigLoader::clearStore(const std::string& reason) const {
    try {
        store_.clear();
    } catch (const RootTunnelConfigStoreError& error) {
        report_(reason + "：删除 root 存储失败：" + error.description());
        return;
    }
    if (markerStore_) markerStore_->remove();
    report_(reason + "：已删除 root 存储中的连接配置");
}

ResolvedTunnelConfig TunnelStartConfigLoader::load(const std::optional<TunnelStartOptions>& startOptions,
                                                   const std::optional<nlohmann::json>& providerConfiguration) const {
    const auto meta = TunnelProviderMeta::read(providerConfiguration);
    if (!meta) {
        clearStore("providerConfiguration 没有 meta");
        throw ResolveError::missing();
    }
    if (!meta->configId()) {
        clearStore("meta 没有 configId（会话已结束）");
        throw ResolveError::missing();
    }

    std::optional<Bytes> stored;
    try {
        stored = store_.load();
    } catch (const RootTunnelConfigStoreError& error) {
        report_("读取 root 存储失败：" + error.description());
    }

    ResolvedTunnelConfig resolved = TunnelConfigTransport::resolve(startOptions, providerConfiguration, stored);
    if (!resolved.shouldPersist()) return resolved;

    // What came in the options meets the policy before it is kept or run.
    Bytes keep;
    try {
        keep = resolved.payload.encoded();
        const TunnelConfigPayload decoded = TunnelConfigPayload::decode(keep);
        KernelConfigPolicy::prepare(decoded.config.xrayConfigJSON);
    } catch (const TunnelConfigPayloadError& error) {
        throw ResolveError::rejected(TunnelConfigSource::StartOptions, error);
    } catch (const KernelConfigPolicy::Violation& violation) {
        throw ResolveError::rejected(TunnelConfigSource::StartOptions,
                                     TunnelConfigPayloadError::invalidConfig(violation.description()));
    }

    try {
        store_.save(keep);
        report_("options 带来的连接配置（摘要与 meta 一致）已写入 root 存储（配置服务不可用时的退路）");
    } catch (const RootTunnelConfigStoreError& error) {
        report_("options 带来的连接配置写入 root 存储失败（本次仍可连接，系统发起的重连会失败）：" +
                error.description());
    }
    return resolved;
}

}  // namespace qiv
