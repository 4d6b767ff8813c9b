#pragma once

#include <QtCore/QHashFunctions>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <cstdint>
#include <optional>

namespace qiv {

// One colour as a 32-bit RGBA value: red in the highest byte, alpha in the
// lowest. Written as "#RRGGBB" when opaque and "#RRGGBBAA" otherwise; reading
// and printing are inverse, and nothing around the text is trimmed.
struct QivColorToken {
    std::uint32_t rgba = 0;

    constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(rgba >> 24); }
    constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(rgba >> 16); }
    constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(rgba >> 8); }
    constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(rgba); }

    QString hex() const;
    // "#" and six (opaque) or eight hexadecimal digits, any case; nothing else.
    static std::optional<QivColorToken> fromHex(QStringView text);

    // The same colour in sRGB, each channel the byte / 255.
    QColor color() const;

    friend constexpr bool operator==(QivColorToken, QivColorToken) = default;
};

inline size_t qHash(QivColorToken token, size_t seed = 0) noexcept { return ::qHash(token.rgba, seed); }

}  // namespace qiv
