#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Promotions/Promotion.h"

#include <QtGui/QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// Admits a promotion's picture only when it is what the promotion names: the
// asset id is the lowercase hex SHA-256 of the bytes, the media type PNG or
// JPEG, the byte count as declared and at most 1.5 MiB, the declared size 64
// to 4096 px, and the bytes decode as a PNG or JPEG image no larger than
// 4096 px either way. Nothing partial passes; nothing is reported.
struct PromotionAssetCheck {
    PromotionAssetCheck() = delete;

    static constexpr std::size_t maxBytes = 1'572'864;
    // The longest Base64 text that can yield maxBytes; a longer one is not decoded.
    static constexpr std::size_t maxBase64Length = (maxBytes + 2) / 3 * 4;
    static constexpr std::int64_t minPixels = 64;
    static constexpr std::int64_t maxPixels = 4096;

    struct Checked {
        Bytes bytes;
        QImage image;
    };

    // The first failing rule gives none, in this order: the record's id is
    // `expectedID`; the media type is exactly "image/png" or "image/jpeg"; the
    // Base64 text is short enough and decodes strictly; the byte count equals
    // `size` and is at most maxBytes; the declared width, then height, is
    // within 64 to 4096; the digest equals `expectedID`; the bytes decode.
    static std::optional<Checked> check(const PromotionAsset& asset, const std::string& expectedID);

    // PNG or JPEG bytes as an image; none for another format, a real size
    // beyond maxPixels (read from the header, before decoding) or bytes that
    // do not decode.
    static std::optional<QImage> decodeImage(const Bytes& bytes);

    // Both within 64 to 4096.
    static bool declaredSizeFits(std::int64_t width, std::int64_t height);
};

}  // namespace qiv
