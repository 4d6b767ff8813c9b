#include "SettingsFeature/QRCode/QRCodeImage.h"

#include <qrencode.h>

#include <memory>

namespace qiv {

std::optional<QImage> QRCodeImage::make(const QString& text, int moduleScale) {
    if (text.isEmpty() || moduleScale < 1) return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // Version 0: the smallest that holds the data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_H),
        &QRcode_free);
    if (!code) return std::nullopt;

    const int side = code->width + 2 * quietZone;
    QImage modules(side, side, QImage::Format_Mono);
    modules.setColor(0, qRgb(255, 255, 255));
    modules.setColor(1, qRgb(0, 0, 0));
    modules.fill(0);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte is the module's colour (1 dark).
            if (code->data[y * code->width + x] & 1) modules.setPixel(x + quietZone, y + quietZone, 1);
        }
    }
    QImage image = modules.convertToFormat(QImage::Format_RGB32);
    if (moduleScale == 1) return image;
    return image.scaled(side * moduleScale, side * moduleScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

std::optional<int> QRCodeImage::moduleCount(const QString& text) {
    const std::optional<QImage> image = make(text, 1);
    if (!image) return std::nullopt;
    return image->width();
}

}  // namespace qiv
