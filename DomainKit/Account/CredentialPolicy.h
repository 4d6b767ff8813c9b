#pragma once

#include "DomainKit/Account/CredentialProblem.h"

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The rules the account forms and use cases apply to e-mail addresses,
// passwords and verification codes before anything is sent. Each problem
// function answers the problem with the field it concerns, or nothing when the
// input passes. Lengths are counted in Unicode scalars.
struct CredentialPolicy {
    static constexpr std::size_t maxEmailLength = 254;
    static constexpr std::size_t minPasswordLength = 8;
    static constexpr std::size_t maxPasswordLength = 64;

    // The address without white space at either end.
    static std::string normalizeEmail(std::string_view email);
    // Checked after trimming: missing, too long or malformed.
    static std::optional<CredentialProblem> emailProblem(std::string_view email);
    // A password typed to sign in (or the current one): missing or too long.
    static std::optional<CredentialProblem> loginPasswordProblem(std::string_view password);
    // A new password: missing, outside 8 to 64, or without both a letter and a digit.
    static std::optional<CredentialProblem> passwordProblem(std::string_view password);
    // A confirmation that differs from the new password.
    static std::optional<CredentialProblem> confirmationProblem(std::string_view password,
                                                                std::string_view confirmation);
    // A code that is not six ASCII digits.
    static std::optional<CredentialProblem> codeProblem(std::string_view code);
    // Equal scalar for scalar (no normalisation).
    static bool passwordsMatch(std::string_view first, std::string_view second);
    // Exactly six ASCII digits.
    static bool isVerificationCode(std::string_view code);
    // The shape of an address: one "@" between a local part and a domain of at
    // least two dot-separated labels; no white space, control or quoting characters.
    static bool isEmailAddress(std::string_view email);
};

}  // namespace qiv
