#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The rules the account forms and use cases apply to e-mail addresses,
// passwords and verification codes before anything is sent. Each problem
// function answers the text shown to the user, or nothing when the input passes.
// Lengths are counted in Unicode scalars.
struct CredentialPolicy {
    static constexpr std::size_t maxEmailLength = 254;
    static constexpr std::size_t minPasswordLength = 8;
    static constexpr std::size_t maxPasswordLength = 64;

    // The address without white space at either end.
    static std::string normalizeEmail(std::string_view email);
    // Checked after trimming: "请输入邮箱", "邮箱过长" or "邮箱格式不正确".
    static std::optional<std::string> emailProblem(std::string_view email);
    // A password typed to sign in (or the current one): "请输入密码" or "密码过长".
    static std::optional<std::string> loginPasswordProblem(std::string_view password);
    // A new password: "请输入密码", "密码需 8-64 位" or "密码需同时包含英文字母和数字".
    static std::optional<std::string> passwordProblem(std::string_view password);
    // Equal scalar for scalar (no normalisation).
    static bool passwordsMatch(std::string_view first, std::string_view second);
    // Exactly six ASCII digits.
    static bool isVerificationCode(std::string_view code);
    // The shape of an address: one "@" between a local part and a domain of at
    // least two dot-separated labels; no white space, control or quoting characters.
    static bool isEmailAddress(std::string_view email);
};

}  // namespace qiv
