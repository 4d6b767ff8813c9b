#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace qiv {

// A QR code of a text at the highest error correction (H), 8-bit mode,
// dark modules on white with the standard four-module quiet zone, one module
// `moduleScale` × `moduleScale` pixels. Pure; any thread.
struct QRCodeImage {
    static constexpr int quietZone = 4;  // modules on every side

    // Nothing for an empty text or one too long for a level-H code.
    static std::optional<QImage> make(const QString& text, int moduleScale);
    // The side of make(text, 1) in pixels, quiet zone included.
    static std::optional<int> moduleCount(const QString& text);
};

}  // namespace qiv
