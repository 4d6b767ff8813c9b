#include "SettingsFeature/Promotions/PromotionAssetCheck.h"

#include "CoreKit/Base64.h"
#include "CoreKit/Digest.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImageReader>

namespace qiv {

bool PromotionAssetCheck::declaredSizeFits(std::int64_t width, std::int64_t height) {
    const auto fits = [](std::int64_t pixels) { return pixels >= minPixels && pixels <= maxPixels; };
    return fits(width) && fits(height);
}

std::optional<QImage> PromotionAssetCheck::decodeImage(const Bytes& bytes) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg") return std::nullopt;
    // A small file can declare a huge picture: the header decides before any pixel is unpacked.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxPixels || size.height() > maxPixels) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<PromotionAssetCheck::Checked> PromotionAssetCheck::check(const PromotionAsset& asset,
                                                                       const std::string& expectedID) {
    if (asset.id != expectedID) return std::nullopt;
    if (asset.contentType != "image/png" && asset.contentType != "image/jpeg") return std::nullopt;
    // What could not fit once decoded is not decoded at all.
    if (asset.data.size() > maxBase64Length) return std::nullopt;
    auto bytes = Base64::decode(asset.data);
    if (!bytes) return std::nullopt;
    if (asset.size < 0 || bytes->size() != static_cast<std::uint64_t>(asset.size)) return std::nullopt;
    if (bytes->size() > maxBytes) return std::nullopt;
    if (!declaredSizeFits(asset.width, asset.height)) return std::nullopt;
    if (Digest::sha256Hex(*bytes) != expectedID) return std::nullopt;
    auto image = decodeImage(*bytes);
    if (!image) return std::nullopt;
    return Checked{std::move(*bytes), std::move(*image)};
}

}  // namespace qiv
