#pragma once

#include "CoreKit/KeyValueStore.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qiv {

// One account's record of promotion displays: a stamp per promotion id and
// per placement ("placement:popup"), in one key space, never pruned. Kept in
// the settings under "promotions." + the SHA-256 hex of the account id, as
// JSON {key: {"day", "count", "last"}} with "last" in seconds since
// 2001-01-01 UTC. A plain value; the schedule reads and writes it on the
// main thread within one step.
class PromotionStamps {
public:
    struct Stamp {
        std::string day;  // the day key of the last display
        std::int64_t count = 0;
        Date last{};
        bool operator==(const Stamp&) const = default;
    };

    static std::string storageKey(const std::string& uid);
    static std::string placementKey(const std::string& placement);

    // A missing or unreadable record is an empty one.
    static PromotionStamps load(const KeyValueStore& settings, const std::string& uid);
    // False when the record cannot be encoded (nothing is stored then).
    bool store(KeyValueStore& settings, const std::string& uid) const;

    // Whether one more display under `key` keeps within a maximum per day key
    // and an interval since the last display. A maximum of 0 or below allows
    // nothing, and an interval too long to count never passes once shown.
    bool allows(const std::string& key, std::int64_t maximum, std::int64_t intervalMinutes, const std::string& dayKey,
                Date now) const;
    // Counts a display at `now` on `dayKey`.
    void record(const std::string& key, const std::string& dayKey, Date now);

    const std::map<std::string, Stamp>& stamps() const { return stamps_; }
    std::optional<Stamp> stamp(const std::string& key) const;

    bool operator==(const PromotionStamps&) const = default;

private:
    std::map<std::string, Stamp> stamps_;
};

}  // namespace qiv
