#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QHashFunctions>

#include <algorithm>
#include <cmath>

namespace qiv {

std::optional<QivFontWeight> qivFontWeightFromRaw(int raw) {
    switch (raw) {
    case 400: return QivFontWeight::Regular;
    case 500: return QivFontWeight::Medium;
    case 600: return QivFontWeight::Semibold;
    case 700: return QivFontWeight::Bold;
    default: return std::nullopt;
    }
}

QFont::Weight toQFontWeight(QivFontWeight weight) {
    switch (weight) {
    case QivFontWeight::Regular: return QFont::Normal;
    case QivFontWeight::Medium: return QFont::Medium;
    case QivFontWeight::Semibold: return QFont::DemiBold;
    case QivFontWeight::Bold: return QFont::Bold;
    }
    return QFont::Normal;
}

QString qivSystemFontFamily() { return QStringLiteral("Noto Sans CJK SC"); }

QFont QivTextStyle::font() const {
    QFont font(qivSystemFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(toQFontWeight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

double QivTextStyle::leading() const { return std::max(0.0, lineHeight - 1.2 * size); }

size_t qHash(const QivTextStyle& style, size_t seed) noexcept {
    return qHashMulti(seed, style.size, static_cast<int>(style.weight), style.lineHeight, style.letterSpacing);
}

}  // namespace qiv
