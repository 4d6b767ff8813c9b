#include "SettingsFeature/Promotions/PromotionCache.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/Base64.h"
#include "CoreKit/Digest.h"
#include "SettingsFeature/Promotions/PromotionAssetCheck.h"
#include "SettingsFeature/Promotions/PromotionRules.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace qiv {

namespace {

// Every folder still missing on the way is made owner-only; existing ones are left as they are.
bool promotionCacheMakeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !promotionCacheMakeFolders(parent)) return false;
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    return errno == EEXIST && std::filesystem::is_directory(folder, error);
}

}  // namespace

std::filesystem::path PromotionCache::location(const std::string& uid) const {
    return directory / (Digest::sha256Hex(uid) + ".json");
}

std::string PromotionCache::encode(const CachedPromotion& record) {
    nlohmann::json audience;
    to_json(audience, record.audience);
    const nlohmann::json json{
        {"ad", record.ad.cacheJSON()},
        {"bytes", Base64::encode(record.bytes)},
        {"savedAt", secondsSince2001(record.savedAt)},
        {"audience", audience},
    };
    return json.dump();
}

CachedPromotion PromotionCache::decode(const std::string& text) {
    const auto json = nlohmann::json::parse(text);
    if (!json.is_object()) throw std::invalid_argument("not an object");
    CachedPromotion record;
    record.ad = Promotion::fromCacheJSON(json.at("ad"));
    const auto& bytes = json.at("bytes");
    if (!bytes.is_string()) throw std::invalid_argument("bytes");
    auto decoded = Base64::decode(bytes.get<std::string>());
    if (!decoded) throw std::invalid_argument("bytes");
    record.bytes = std::move(*decoded);
    const auto& savedAt = json.at("savedAt");
    if (!savedAt.is_number()) throw std::invalid_argument("savedAt");
    const auto date = dateFromSecondsSince2001(savedAt.get<double>());
    if (!date) throw std::invalid_argument("savedAt");
    record.savedAt = *date;
    record.audience = json.at("audience").get<PromotionAudienceProof>();
    return record;
}

std::optional<CachedPromotion> PromotionCache::read(const std::string& uid, const PromotionAudienceProof& audience,
                                                    Date now) const {
    // The size is looked at before the file is opened.
    auto found = AtomicFile::readFile(location(uid), maxFileBytes);
    if (found.status != AtomicFile::ReadResult::Status::Read) return std::nullopt;
    CachedPromotion record;
    try {
        record = decode(found.bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (now < record.savedAt) return std::nullopt;
    if (now - record.savedAt > std::chrono::seconds(maxAgeSeconds)) return std::nullopt;
    if (!(record.audience == audience)) return std::nullopt;
    if (audience.uid != uid) return std::nullopt;
    if (record.ad.placement != PromotionRules::splash) return std::nullopt;
    if (record.bytes.size() > PromotionAssetCheck::maxBytes) return std::nullopt;
    if (!PromotionAssetCheck::declaredSizeFits(record.ad.image.width, record.ad.image.height)) return std::nullopt;
    if (Digest::sha256Hex(record.bytes) != record.ad.image.asset) return std::nullopt;
    if (record.ad.startsAt && now < *record.ad.startsAt) return std::nullopt;
    if (record.ad.endsAt && !(now < *record.ad.endsAt)) return std::nullopt;
    return record;
}

void PromotionCache::save(const std::optional<CachedPromotion>& record, const std::string& uid) const {
    if (!record) {
        AtomicFile::remove(location(uid));
        return;
    }
    if (!promotionCacheMakeFolders(directory)) return;
    try {
        AtomicFile::write(location(uid), encode(*record), AtomicFile::privatePermissions);
    } catch (const std::exception&) {
        // The old file stays as it was.
    }
}

}  // namespace qiv
