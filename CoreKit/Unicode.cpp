#include "CoreKit/Unicode.h"

#include <optional>

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

#include <vector>

namespace qiv::unicode {

std::size_t scalarAt(std::string_view bytes, std::size_t i, char32_t& scalar) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    if (b < 0x80) {
        scalar = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        scalar = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        scalar = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        scalar = b & 0x07;
    } else {
        return 0;
    }
    if (i + extra >= bytes.size()) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        scalar = (scalar << 6) | (c & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (scalar < minimum[extra] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return 0;
    return extra + 1;
}

namespace {

// Decoded by hand: Qt's converters drop a leading U+FEFF, which must count
// and stay. A byte that starts no valid sequence reads as U+FFFD.
std::u32string decode(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t scalar = 0;
        const std::size_t length = scalarAt(bytes, i, scalar);
        out.push_back(length ? scalar : U'\uFFFD');
        i += length ? length : 1;
    }
    return out;
}

std::string encode(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (char32_t c : scalars) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

QString toQString(std::u32string_view scalars) {
    QString text;
    text.reserve(static_cast<qsizetype>(scalars.size()));
    for (char32_t c : scalars) {
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return text;
}

// Grapheme boundaries as indexes into `scalars`, including 0 and the end.
std::vector<std::size_t> graphemeBoundaries(const std::u32string& scalars) {
    std::vector<std::size_t> bounds{0};
    if (scalars.empty()) return bounds;
    const QString text = toQString(scalars);
    // UTF-16 position -> scalar index.
    std::vector<std::size_t> indexAt(static_cast<std::size_t>(text.size()) + 1, 0);
    qsizetype unit = 0;
    for (std::size_t s = 0; s < scalars.size(); ++s) {
        indexAt[static_cast<std::size_t>(unit)] = s;
        unit += QChar::requiresSurrogates(scalars[s]) ? 2 : 1;
    }
    indexAt[static_cast<std::size_t>(text.size())] = scalars.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos = 0;
    while ((pos = finder.toNextBoundary()) != -1) bounds.push_back(indexAt[static_cast<std::size_t>(pos)]);
    if (bounds.back() != scalars.size()) bounds.push_back(scalars.size());
    return bounds;
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
    return graphemeBoundaries(decode(utf8)).size() - 1;
}

std::size_t scalarCount(std::string_view utf8) {
    return decode(utf8).size();
}

std::size_t utf16Count(std::string_view utf8) {
    std::size_t units = 0;
    for (char32_t c : decode(utf8)) units += c >= 0x10000 ? 2 : 1;
    return units;
}

std::string graphemePrefix(std::string_view utf8, std::size_t n) {
    const std::u32string scalars = decode(utf8);
    const auto bounds = graphemeBoundaries(scalars);
    if (n + 1 >= bounds.size()) return encode(scalars);
    return encode(std::u32string_view(scalars).substr(0, bounds[n]));
}

std::string graphemeSuffix(std::string_view utf8, std::size_t n) {
    const std::u32string scalars = decode(utf8);
    const auto bounds = graphemeBoundaries(scalars);
    if (n + 1 >= bounds.size()) return encode(scalars);
    return encode(std::u32string_view(scalars).substr(bounds[bounds.size() - 1 - n]));
}

std::vector<std::string> graphemes(std::string_view utf8) {
    const std::u32string scalars = decode(utf8);
    const auto bounds = graphemeBoundaries(scalars);
    std::vector<std::string> out;
    out.reserve(bounds.size() - 1);
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        out.push_back(encode(std::u32string_view(scalars).substr(bounds[i], bounds[i + 1] - bounds[i])));
    }
    return out;
}

std::string lowercased(std::string_view utf8) {
    return toQString(decode(utf8)).toLower().toStdString();
}

std::string uppercased(std::string_view utf8) {
    return toQString(decode(utf8)).toUpper().toStdString();
}

std::u32string toScalars(std::string_view utf8) {
    return decode(utf8);
}

std::string fromScalars(std::u32string_view scalars) {
    return encode(scalars);
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t scalar = 0;
        const std::size_t length = scalarAt(bytes, i, scalar);
        if (!length) return false;
        i += length;
    }
    return true;
}

// White space and trimming.

namespace {

struct TrimScalar {
    char32_t value;
    std::size_t length;  // in bytes
};

// Decoded in place so the kept part's bytes come back unchanged.
std::optional<TrimScalar> trimScalarAt(std::string_view text, std::size_t pos) {
    char32_t value = 0;
    const std::size_t length = scalarAt(text, pos, value);
    if (length == 0) return std::nullopt;
    return TrimScalar{value, length};
}

}  // namespace

bool isWhitespace(char32_t scalar) {
    switch (scalar) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2000:
        case 0x2001:
        case 0x2002:
        case 0x2003:
        case 0x2004:
        case 0x2005:
        case 0x2006:
        case 0x2007:
        case 0x2008:
        case 0x2009:
        case 0x200A:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return false;
    }
}

std::string trimWhitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto scalar = trimScalarAt(text, begin);
        if (!scalar || !isWhitespace(scalar->value)) break;
        begin += scalar->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the lead byte of the last scalar; a byte that is not well-formed
        // UTF-8 is not white space and stops the trimming.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const auto scalar = trimScalarAt(text, start);
        if (!scalar || start + scalar->length != end || !isWhitespace(scalar->value)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace qiv::unicode
