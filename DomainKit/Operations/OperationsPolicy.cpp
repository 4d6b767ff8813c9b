#include "DomainKit/Operations/OperationsPolicy.h"

#include "CoreKit/Hex.h"
#include "CoreKit/Unicode.h"

#include <algorithm>

namespace qiv {
namespace {

constexpr std::string_view operationsPolicyTooLong = "内容过长，请删减后再提交";

bool operationsPolicyIsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool operationsPolicyIsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string OperationsPolicy::clip(std::string_view text, std::size_t maxCodePoints) {
    if (unicode::scalarCount(text) <= maxCodePoints) return std::string(text);
    std::string result;
    std::size_t used = 0;
    for (const std::string& character : unicode::graphemes(text)) {
        const std::size_t scalars = unicode::scalarCount(character);
        if (used + scalars > maxCodePoints) break;
        used += scalars;
        result += character;
    }
    return result;
}

std::optional<std::string> OperationsPolicy::ticketProblem(const std::optional<std::string>& title,
                                                           std::string_view text, bool appending) {
    const std::string trimmedText = unicode::trimWhitespace(text);
    const std::string trimmedTitle = unicode::trimWhitespace(title.value_or(""));
    if (trimmedText.empty() || (!appending && trimmedTitle.empty())) {
        return std::string(appending ? "请填写内容" : "请填写标题和内容");
    }
    if (unicode::scalarCount(trimmedText) > ticketTextMaxLength) return std::string(operationsPolicyTooLong);
    if (!appending && unicode::scalarCount(trimmedTitle) > ticketTitleMaxLength) {
        return std::string(operationsPolicyTooLong);
    }
    return std::nullopt;
}

std::string OperationsPolicy::makeIdempotencyKey() {
    return Hex::random(static_cast<int>(idempotencyKeyLength / 2));
}

std::string OperationsPolicy::normalizeInviteCode(std::string_view code) {
    const std::u32string scalars = unicode::toScalars(unicode::trimWhitespace(code));
    std::u32string kept;
    for (const char32_t scalar : scalars) {
        if (scalar == U'-' || unicode::isWhitespace(scalar)) continue;
        kept.push_back(scalar);
    }
    const std::string cleaned = unicode::fromScalars(kept);
    if (unicode::graphemeCount(cleaned) == 16) {
        std::string lower = unicode::lowercased(cleaned);
        if (isValidInviteCode(lower)) return lower;
    }
    return cleaned;
}

bool OperationsPolicy::isValidInviteCode(std::string_view code) {
    if (unicode::graphemeCount(code) == 6) {
        return code.size() == 6 && std::all_of(code.begin(), code.end(), operationsPolicyIsAsciiAlphanumeric);
    }
    return code.size() == 16 && std::all_of(code.begin(), code.end(), operationsPolicyIsLowerHexDigit);
}

}  // namespace qiv
