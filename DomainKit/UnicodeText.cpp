#include "DomainKit/UnicodeText.h"

#include "CoreKit/Unicode.h"

#include <cstddef>
#include <optional>

namespace qiv::UnicodeText {
namespace {

struct Scalar {
    char32_t value;
    std::size_t length;  // in bytes
};

// Decoded in place so the kept part's bytes come back unchanged.
std::optional<Scalar> scalarAt(std::string_view text, std::size_t pos) {
    char32_t value = 0;
    const std::size_t length = unicode::scalarAt(text, pos, value);
    if (length == 0) return std::nullopt;
    return Scalar{value, length};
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
        const auto scalar = scalarAt(text, begin);
        if (!scalar || !isWhitespace(scalar->value)) break;
        begin += scalar->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the lead byte of the last scalar; a byte that is not well-formed
        // UTF-8 is not white space and stops the trimming.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const auto scalar = scalarAt(text, start);
        if (!scalar || start + scalar->length != end || !isWhitespace(scalar->value)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace qiv::UnicodeText
