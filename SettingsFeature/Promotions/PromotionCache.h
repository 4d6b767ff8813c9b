#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Promotions/Promotion.h"
#include "DomainKit/Promotions/PromotionAudienceProof.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qiv {

// The splash promotion kept for the next launch, with its checked picture.
struct CachedPromotion {
    Promotion ad;
    Bytes bytes;
    Date savedAt{};
    PromotionAudienceProof audience;

    bool operator==(const CachedPromotion&) const = default;
};

// One file per account in `directory`, named by the SHA-256 hex of the
// account id + ".json": {"ad" (the cache form), "bytes" (Base64), "savedAt"
// (seconds since 2001-01-01 UTC), "audience"}. A record is read back only
// while it is a day old at most, intact, for the same audience and within its
// window; anything else reads as none and stays on disk until the next save
// for that account. A plain value: its operations block on the disk and are
// run off the main thread, one at a time. Every failure is silent.
struct PromotionCache {
    static constexpr std::size_t maxFileBytes = 2'200'000;
    static constexpr std::int64_t maxAgeSeconds = 86'400;

    std::filesystem::path directory;

    std::optional<CachedPromotion> read(const std::string& uid, const PromotionAudienceProof& audience, Date now) const;
    // Writes the account's file (folders made 0700, the file 0600, atomically),
    // or with none removes it.
    void save(const std::optional<CachedPromotion>& record, const std::string& uid) const;

    std::filesystem::path location(const std::string& uid) const;

    static std::string encode(const CachedPromotion& record);
    // Throws on anything but a whole record.
    static CachedPromotion decode(const std::string& text);
};

}  // namespace qiv
