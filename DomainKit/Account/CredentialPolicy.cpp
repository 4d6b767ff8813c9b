#include "DomainKit/Account/CredentialPolicy.h"

#include "CoreKit/Unicode.h"

#include <algorithm>

namespace qiv {
namespace {

using Reason = CredentialProblem::Reason;

constexpr std::size_t maxLocalPartLength = 64;
constexpr std::size_t maxLabelLength = 63;

bool isAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool isAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Characters no address part may hold: white space, controls, and the
// characters that need quoting or would end the address in a header.
bool isForbiddenInAddress(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;
    if (unicode::isWhitespace(c)) return true;
    switch (c) {
        case U'"':
        case U'(':
        case U')':
        case U',':
        case U':':
        case U';':
        case U'<':
        case U'>':
        case U'[':
        case U']':
        case U'\\': return true;
        default: return false;
    }
}

bool isValidDomain(std::u32string_view domain) {
    if (domain.empty()) return false;
    std::size_t labels = 0;
    std::u32string_view lastLabel;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find(U'.', start);
        const std::u32string_view label =
            domain.substr(start, dot == std::u32string_view::npos ? std::u32string_view::npos : dot - start);
        if (label.empty() || label.size() > maxLabelLength) return false;
        if (label.front() == U'-' || label.back() == U'-') return false;
        for (const char32_t c : label) {
            if (c == U'@' || c == U'_' || isForbiddenInAddress(c)) return false;
        }
        ++labels;
        lastLabel = label;
        if (dot == std::u32string_view::npos) break;
        start = dot + 1;
    }
    if (labels < 2) return false;
    // A top-level domain is never numeric and never a single character.
    if (lastLabel.size() < 2) return false;
    return !std::all_of(lastLabel.begin(), lastLabel.end(), isAsciiDigit);
}

}  // namespace

std::string CredentialPolicy::normalizeEmail(std::string_view email) {
    return unicode::trimWhitespace(email);
}

bool CredentialPolicy::isEmailAddress(std::string_view email) {
    if (!unicode::isValidUtf8(email)) return false;
    const std::u32string scalars = unicode::toScalars(email);
    const std::size_t at = scalars.find(U'@');
    if (at == std::u32string::npos || scalars.find(U'@', at + 1) != std::u32string::npos) return false;
    const std::u32string_view local = std::u32string_view(scalars).substr(0, at);
    const std::u32string_view domain = std::u32string_view(scalars).substr(at + 1);
    if (local.empty() || local.size() > maxLocalPartLength) return false;
    if (local.front() == U'.' || local.back() == U'.' || local.find(U"..") != std::u32string_view::npos) return false;
    if (std::any_of(local.begin(), local.end(), isForbiddenInAddress)) return false;
    return isValidDomain(domain);
}

std::optional<CredentialProblem> CredentialPolicy::emailProblem(std::string_view email) {
    const std::string trimmed = normalizeEmail(email);
    if (trimmed.empty()) return CredentialProblem::of(Reason::EmailMissing);
    if (unicode::scalarCount(trimmed) > maxEmailLength) return CredentialProblem::of(Reason::EmailTooLong);
    if (!isEmailAddress(trimmed)) return CredentialProblem::of(Reason::EmailMalformed);
    return std::nullopt;
}

std::optional<CredentialProblem> CredentialPolicy::loginPasswordProblem(std::string_view password) {
    if (password.empty()) return CredentialProblem::of(Reason::PasswordMissing);
    if (unicode::scalarCount(password) > maxPasswordLength) return CredentialProblem::of(Reason::PasswordTooLong);
    return std::nullopt;
}

std::optional<CredentialProblem> CredentialPolicy::passwordProblem(std::string_view password) {
    if (password.empty()) return CredentialProblem::of(Reason::PasswordMissing);
    const std::size_t length = unicode::scalarCount(password);
    if (length < minPasswordLength || length > maxPasswordLength) return CredentialProblem::of(Reason::PasswordLength);
    const std::u32string scalars = unicode::toScalars(password);
    const bool hasLetter = std::any_of(scalars.begin(), scalars.end(), isAsciiLetter);
    const bool hasDigit = std::any_of(scalars.begin(), scalars.end(), isAsciiDigit);
    if (!hasLetter || !hasDigit) return CredentialProblem::of(Reason::PasswordComposition);
    return std::nullopt;
}

std::optional<CredentialProblem> CredentialPolicy::confirmationProblem(std::string_view password,
                                                                       std::string_view confirmation) {
    if (passwordsMatch(password, confirmation)) return std::nullopt;
    return CredentialProblem::of(Reason::PasswordsDiffer);
}

std::optional<CredentialProblem> CredentialPolicy::codeProblem(std::string_view code) {
    if (isVerificationCode(code)) return std::nullopt;
    return CredentialProblem::of(Reason::CodeInvalid);
}

bool CredentialPolicy::passwordsMatch(std::string_view first, std::string_view second) {
    // Equal scalars are equal bytes in UTF-8; comparing bytes also keeps two
    // different malformed texts from matching through replacement characters.
    return first == second;
}

bool CredentialPolicy::isVerificationCode(std::string_view code) {
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace qiv
