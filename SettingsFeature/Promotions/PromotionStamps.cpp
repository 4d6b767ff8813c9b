#include "SettingsFeature/Promotions/PromotionStamps.h"

#include "CoreKit/Digest.h"
#include "DomainKit/Promotions/Promotion.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace qiv {

std::string PromotionStamps::storageKey(const std::string& uid) {
    return "promotions." + Digest::sha256Hex(uid);
}

std::string PromotionStamps::placementKey(const std::string& placement) {
    return "placement:" + placement;
}

PromotionStamps PromotionStamps::load(const KeyValueStore& settings, const std::string& uid) {
    PromotionStamps result;
    const auto bytes = settings.bytes(storageKey(uid));
    if (!bytes) return result;
    try {
        const auto json = nlohmann::json::parse(bytes->begin(), bytes->end());
        if (!json.is_object()) return {};
        for (const auto& [key, value] : json.items()) {
            if (!value.is_object()) return {};
            const auto& day = value.at("day");
            const auto& count = value.at("count");
            const auto& last = value.at("last");
            if (!day.is_string() || !count.is_number_integer() || !last.is_number()) return {};
            const auto date = dateFromSecondsSince2001(last.get<double>());
            if (!date) return {};
            result.stamps_[key] = Stamp{day.get<std::string>(), count.get<std::int64_t>(), *date};
        }
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    return result;
}

bool PromotionStamps::store(KeyValueStore& settings, const std::string& uid) const {
    std::string text;
    try {
        auto json = nlohmann::json::object();
        for (const auto& [key, stamp] : stamps_) {
            json[key] = {{"day", stamp.day}, {"count", stamp.count}, {"last", secondsSince2001(stamp.last)}};
        }
        text = json.dump();
    } catch (const nlohmann::json::exception&) {
        // A key or day that is not UTF-8.
        return false;
    }
    settings.setBytes(storageKey(uid), Bytes(text.begin(), text.end()));
    return true;
}

std::optional<PromotionStamps::Stamp> PromotionStamps::stamp(const std::string& key) const {
    const auto found = stamps_.find(key);
    if (found == stamps_.end()) return std::nullopt;
    return found->second;
}

bool PromotionStamps::allows(const std::string& key, std::int64_t maximum, std::int64_t intervalMinutes,
                             const std::string& dayKey, Date now) const {
    if (maximum <= 0) return false;
    const auto found = stamps_.find(key);
    if (found == stamps_.end()) return true;
    const Stamp& stamp = found->second;
    if (stamp.day == dayKey && stamp.count >= maximum) return false;
    std::int64_t intervalMs = 0;
    if (__builtin_mul_overflow(intervalMinutes, std::int64_t{60'000}, &intervalMs)) return intervalMinutes < 0;
    std::int64_t elapsedMs = 0;
    if (__builtin_sub_overflow(unixMilliseconds(now), unixMilliseconds(stamp.last), &elapsedMs)) {
        return unixMilliseconds(now) > unixMilliseconds(stamp.last);
    }
    return elapsedMs >= intervalMs;
}

void PromotionStamps::record(const std::string& key, const std::string& dayKey, Date now) {
    Stamp next{dayKey, 1, now};
    if (const auto found = stamps_.find(key); found != stamps_.end() && found->second.day == dayKey) {
        next.count = found->second.count == std::numeric_limits<std::int64_t>::max() ? found->second.count
                                                                                     : found->second.count + 1;
    }
    stamps_[key] = std::move(next);
}

}  // namespace qiv
