#include "DataKit/Repositories/ConfigRepositoryImpl.h"

#include "CoreKit/Log.h"
#include "DataKit/API/Endpoints/ConfigEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

namespace qiv {

ConfigRepositoryImpl::ConfigRepositoryImpl(APIClient& client, Cache& cache, Now now)
    : client_(client), cache_(cache), now_(std::move(now)) {}

QCoro::Task<AppConfig> ConfigRepositoryImpl::current() {
    co_return currentConfig();
}

AppConfig ConfigRepositoryImpl::currentConfig() {
    if (held_) return *held_;
    if (auto snapshot = cache_.load()) {
        held_ = AppConfig::resolved(snapshot->items, snapshot->etag, snapshot->refreshIntervalSec);
        return *held_;
    }
    // Not held, so that a snapshot written later is still read.
    return AppConfig::defaults();
}

QCoro::Task<AppConfig> ConfigRepositoryImpl::refresh(CancelToken token) {
    // Replies may come back in any order; only a reply to a later request than
    // the one applied may replace the held configuration.
    const std::uint64_t sequence = ++lastRequested_;
    std::optional<std::string> etag = currentConfig().etag;
    APIResult<ConfigSnapshotDTO> result =
        co_await client_.sendConditional(APIEndpoints::getConfig(std::move(etag)), token);
    if (result.isNotModified()) co_return currentConfig();

    if (sequence < lastApplied_) co_return currentConfig();
    lastApplied_ = sequence;

    const ConfigSnapshotDTO& record = result.record();
    std::optional<std::string> kept = record.etag.empty() ? result.etag() : std::optional<std::string>(record.etag);
    AppConfig config = toDomain(record);
    config.etag = kept;

    try {
        cache_.save(CachedSnapshot{record.items, kept, record.refreshIntervalSec, now_()});
    } catch (const std::exception& error) {
        // The new configuration still applies; the next launch starts from the older snapshot.
        qCCritical(Log::config()).noquote()
            << QStringLiteral("写入配置缓存失败：%1").arg(QString::fromUtf8(error.what()));
    } catch (...) {
        qCCritical(Log::config()).noquote() << QStringLiteral("写入配置缓存失败：%1").arg(QStringLiteral("未知错误"));
    }
    held_ = config;
    co_return config;
}

}  // namespace qiv
