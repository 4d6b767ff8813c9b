#include "CoreKit/Unicode.h"

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

#include <vector>

namespace qiv::unicode {
namespace {

QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Grapheme boundaries in UTF-16 positions, including 0 and the end.
std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    std::vector<qsizetype> bounds{0};
    if (text.isEmpty()) return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos = 0;
    while ((pos = finder.toNextBoundary()) != -1) {
        bounds.push_back(pos);
    }
    if (bounds.back() != text.size()) bounds.push_back(text.size());
    return bounds;
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
    return graphemeBoundaries(toQString(utf8)).size() - 1;
}

std::size_t scalarCount(std::string_view utf8) {
    return toScalars(utf8).size();
}

std::size_t utf16Count(std::string_view utf8) {
    return static_cast<std::size_t>(toQString(utf8).size());
}

std::string graphemePrefix(std::string_view utf8, std::size_t n) {
    const QString text = toQString(utf8);
    const auto bounds = graphemeBoundaries(text);
    if (n + 1 >= bounds.size()) return text.toStdString();
    return text.left(bounds[n]).toStdString();
}

std::string graphemeSuffix(std::string_view utf8, std::size_t n) {
    const QString text = toQString(utf8);
    const auto bounds = graphemeBoundaries(text);
    if (n + 1 >= bounds.size()) return text.toStdString();
    return text.mid(bounds[bounds.size() - 1 - n]).toStdString();
}

std::u32string toScalars(std::string_view utf8) {
    const QList<uint> ucs4 = toQString(utf8).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string fromScalars(std::u32string_view scalars) {
    return QString::fromUcs4(scalars.data(), static_cast<qsizetype>(scalars.size())).toStdString();
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        char32_t scalar = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            scalar = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            scalar = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            scalar = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            scalar = (scalar << 6) | (c & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (scalar < minimum[extra] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace qiv::unicode
