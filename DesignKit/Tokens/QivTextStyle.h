#pragma once

#include <QtGui/QFont>

#include <optional>

namespace qiv {

enum class QivFontWeight {
    Regular = 400,
    Medium = 500,
    Semibold = 600,
    Bold = 700,
};

// The case for 400, 500, 600 or 700; nothing for any other number.
std::optional<QivFontWeight> qivFontWeightFromRaw(int raw);
// Normal, Medium, DemiBold, Bold. The system family has faces for 400 and 700
// only; a weight without a face of its own is drawn with the nearest one.
QFont::Weight toQFontWeight(QivFontWeight weight);

// A text style in design points, which are logical pixels here: the font gets
// a pixel size, so line heights hold on every screen.
struct QivTextStyle {
    double size = 0;
    QivFontWeight weight = QivFontWeight::Regular;
    double lineHeight = 0;
    double letterSpacing = 0;  // absolute tracking; negative tightens

    // The system family at `size` pixels and `weight`, tracking applied.
    // The leading is the text layout's (QivTextLayout), not the font's.
    QFont font() const;
    // lineHeight - 1.2 * size, never below 0.
    double leading() const;

    friend constexpr bool operator==(const QivTextStyle&, const QivTextStyle&) = default;
};

size_t qHash(const QivTextStyle& style, size_t seed = 0) noexcept;

// The one application family, which covers Simplified Chinese.
QString qivSystemFontFamily();

}  // namespace qiv
