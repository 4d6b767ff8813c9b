#include "DomainKit/Operations/OperationsPolicy.h"

#include "CoreKit/SecureRandom.h"
#include "CoreKit/Unicode.h"

#include <algorithm>

namespace qiv {
namespace {

bool operationsPolicyIsASCIIAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool operationsPolicyIsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string OperationsPolicy::makeIdempotencyKey() {
    static constexpr std::string_view digits = "0123456789abcdef";
    // One byte per digit, its low nibble: 256 is a multiple of 16, so no bias.
    const Bytes random = SecureRandom::bytes(idempotencyKeyLength);
    std::string key;
    key.reserve(idempotencyKeyLength);
    for (const std::uint8_t byte : random) key.push_back(digits[byte & 0x0F]);
    return key;
}

bool OperationsPolicy::isValidInviteCode(std::string_view code) {
    if (code.size() == 6) return std::all_of(code.begin(), code.end(), operationsPolicyIsASCIIAlphanumeric);
    if (code.size() == 16) return std::all_of(code.begin(), code.end(), operationsPolicyIsLowerHex);
    return false;
}

std::string OperationsPolicy::normalizeInviteCode(std::string_view code) {
    const std::string trimmed = unicode::trimWhitespace(code);
    std::string kept;
    kept.reserve(trimmed.size());
    std::size_t pos = 0;
    while (pos < trimmed.size()) {
        char32_t scalar = 0;
        std::size_t length = unicode::scalarAt(trimmed, pos, scalar);
        if (length == 0) {
            // A stray byte is not white space: keep it, the check refuses it later.
            kept.push_back(trimmed[pos]);
            ++pos;
            continue;
        }
        if (!unicode::isWhitespace(scalar) && scalar != U'-') kept.append(trimmed, pos, length);
        pos += length;
    }
    if (unicode::graphemeCount(kept) == 16) {
        std::string lower = unicode::lowercased(kept);
        if (isValidInviteCode(lower)) return lower;
    }
    return kept;
}

}  // namespace qiv
