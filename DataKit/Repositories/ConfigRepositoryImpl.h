#pragma once

#include "CoreKit/Types.h"
#include "DataKit/API/APIClient.h"
#include "DomainKit/Config/ConfigRepository.h"
#include "DomainKit/Config/ConfigValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qiv {

// The remote configuration: fetched conditionally with the entity tag of the
// configuration held, kept in memory and in a snapshot that the next launch
// starts from. Used from the client's thread only, like a serial executor: a
// refresh does not hold the repository while it waits for the reply, so
// current() and other refreshes may run meanwhile. Replies apply in the order
// of their requests: a reply to an older request than the one held is dropped
// and that refresh gives the held configuration. The client and the cache
// must outlive it.
class ConfigRepositoryImpl final : public ConfigRepository {
public:
    // A fetched configuration as kept between launches.
    struct CachedSnapshot {
        std::map<std::string, ConfigValue> items;  // as the backend sent them
        std::optional<std::string> etag;
        std::int64_t refreshIntervalSec = 0;
        Date savedAt{};

        bool operator==(const CachedSnapshot&) const = default;
    };

    // Where the snapshot is kept; the implementation guards its own file.
    class Cache {
    public:
        virtual ~Cache() = default;
        // None when there is no usable snapshot; never fails.
        virtual std::optional<CachedSnapshot> load() = 0;
        // Throws when the snapshot cannot be written; the old one then stays.
        virtual void save(const CachedSnapshot& snapshot) = 0;
    };

    using Now = std::function<Date()>;

    // Reads and sends nothing yet.
    ConfigRepositoryImpl(APIClient& client, Cache& cache, Now now);

    QCoro::Task<AppConfig> current() override;
    // The entity tag kept from a new configuration is the body's "etag" when it
    // is not empty, else the reply's ETag header (which may be absent). A
    // snapshot that cannot be saved is logged; the refresh still succeeds.
    QCoro::Task<AppConfig> refresh(CancelToken token = {}) override;

    // current() without the coroutine: what is held, else the snapshot's
    // configuration (then held), else the defaults (not held).
    AppConfig currentConfig();

private:
    APIClient& client_;
    Cache& cache_;
    Now now_;
    std::optional<AppConfig> held_;
    // Refreshes numbered as they start, and the number of the one held.
    std::uint64_t lastRequested_ = 0;
    std::uint64_t lastApplied_ = 0;
};

}  // namespace qiv
