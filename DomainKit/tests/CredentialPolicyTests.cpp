#include "DomainKit/Account/CredentialPolicy.h"
#include "DomainKit/DomainError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qiv {
namespace {

using Problem = std::optional<std::string>;

// The text of a reported problem, so the rows read as the user sees them.
Problem textOf(const std::optional<CredentialProblem>& problem) {
    if (!problem) return std::nullopt;
    return problem->text();
}

TEST(CredentialPolicy, EmailProblemsInOrder) {
    const std::string longLocal(64, 'a');
    const std::string longDomain =
        std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(57, 'd') + ".com";
    const std::string exactly254 = longLocal + "@" + longDomain;  // 64 + 1 + 189
    ASSERT_EQ(exactly254.size(), 254u);
    const struct {
        std::string input;
        Problem problem;
    } rows[] = {
        {"", "请输入邮箱"},
        {" \t\n", "请输入邮箱"},
        {"\u3000", "请输入邮箱"},  // ideographic space is white space
        {"alice@example.com", std::nullopt},
        {"  alice@example.com \n", std::nullopt},
        {"a.b+tag@mail.example.co", std::nullopt},
        {"用户@例子.中国", std::nullopt},
        {exactly254, std::nullopt},
        {exactly254 + "m", "邮箱过长"},
        // 255 scalars of garbage is too long before it is malformed.
        {std::string(255, 'x'), "邮箱过长"},
        {"alice", "邮箱格式不正确"},
        {"alice@", "邮箱格式不正确"},
        {"@example.com", "邮箱格式不正确"},
        {"alice@example", "邮箱格式不正确"},
        {"alice@@example.com", "邮箱格式不正确"},
        {"a@b@example.com", "邮箱格式不正确"},
        {"al ice@example.com", "邮箱格式不正确"},
        {"alice@exa mple.com", "邮箱格式不正确"},
        {"alice@.example.com", "邮箱格式不正确"},
        {"alice@example..com", "邮箱格式不正确"},
        {"alice@example.com.", "邮箱格式不正确"},
        {"alice@-example.com", "邮箱格式不正确"},
        {"alice@example.c", "邮箱格式不正确"},
        {"alice@example.123", "邮箱格式不正确"},
        {".alice@example.com", "邮箱格式不正确"},
        {"al..ice@example.com", "邮箱格式不正确"},
        {"<alice>@example.com", "邮箱格式不正确"},
        {"alice@exam_ple.com", "邮箱格式不正确"},
        {std::string("ali\0ce@example.com", 18), "邮箱格式不正确"},
        {"ali\xff"
         "ce@example.com",
         "邮箱格式不正确"},
        {std::string(65, 'a') + "@example.com", "邮箱格式不正确"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(textOf(CredentialPolicy::emailProblem(row.input)), row.problem) << row.input;
    }
}

TEST(CredentialPolicy, NormalizeEmailTrimsOnlyTheEnds) {
    EXPECT_EQ(CredentialPolicy::normalizeEmail("  a@b.cn\t"), "a@b.cn");
    EXPECT_EQ(CredentialPolicy::normalizeEmail("a @b.cn"), "a @b.cn");
    EXPECT_EQ(CredentialPolicy::normalizeEmail("A@B.CN"), "A@B.CN");
}

TEST(CredentialPolicy, LoginPasswordProblems) {
    const struct {
        std::string input;
        Problem problem;
    } rows[] = {
        {"", "请输入密码"},
        {" ", std::nullopt},  // white space is a password too; nothing is trimmed
        {"x", std::nullopt},
        {std::string(64, 'x'), std::nullopt},
        {std::string(65, 'x'), "密码过长"},
        // 64 scalars of three bytes each: counted as 64, not 192.
        {[] {
             std::string s;
             for (int i = 0; i < 64; ++i) s += "密";
             return s;
         }(),
         std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(textOf(CredentialPolicy::loginPasswordProblem(row.input)), row.problem) << row.input;
    }
}

TEST(CredentialPolicy, NewPasswordProblemsInOrder) {
    const std::string sixtyFour = std::string(63, 'a') + "1";
    const struct {
        std::string input;
        Problem problem;
    } rows[] = {
        {"", "请输入密码"},
        {"abc12", "密码需 8-64 位"},
        {"abcdef1", "密码需 8-64 位"},
        {"abcdefg1", std::nullopt},
        {sixtyFour, std::nullopt},
        {sixtyFour + "b", "密码需 8-64 位"},
        {"abcdefgh", "密码需同时包含英文字母和数字"},
        {"12345678", "密码需同时包含英文字母和数字"},
        {"密码密码密码密码1", "密码需同时包含英文字母和数字"},  // Chinese letters are not English ones
        {"ａｂｃｄｅｆｇ１", "密码需同时包含英文字母和数字"},   // nor are full-width forms
        {"密码密码密码a1", std::nullopt},                       // 8 scalars, 20 bytes
        {"pass word 1", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(textOf(CredentialPolicy::passwordProblem(row.input)), row.problem) << row.input;
    }
}

TEST(CredentialPolicy, PasswordsMatchScalarForScalar) {
    EXPECT_TRUE(CredentialPolicy::passwordsMatch("abc123", "abc123"));
    EXPECT_TRUE(CredentialPolicy::passwordsMatch("", ""));
    EXPECT_FALSE(CredentialPolicy::passwordsMatch("abc123", "abc123 "));
    EXPECT_FALSE(CredentialPolicy::passwordsMatch("abc123", "ABC123"));
    // "é" precomposed and decomposed look alike but are different scalars.
    EXPECT_FALSE(CredentialPolicy::passwordsMatch("caf\u00e9", "cafe\u0301"));
    // Two different malformed texts do not match through replacement characters.
    EXPECT_FALSE(CredentialPolicy::passwordsMatch("a\xff", "a\xfe"));
}

TEST(CredentialPolicy, VerificationCodeIsSixAsciiDigits) {
    const std::pair<std::string, bool> rows[] = {
        {"123456", true},  {"000000", true},        {"12345", false}, {"1234567", false}, {" 123456", false},
        {"12345a", false}, {"１２３４５６", false}, {"", false},      {"12 456", false},
    };
    for (const auto& [code, valid] : rows) EXPECT_EQ(CredentialPolicy::isVerificationCode(code), valid) << code;
}

TEST(CredentialPolicy, ConfirmationAndCodeProblems) {
    EXPECT_EQ(CredentialPolicy::confirmationProblem("abc123", "abc123"), std::nullopt);
    EXPECT_EQ(textOf(CredentialPolicy::confirmationProblem("abc123", "abc124")), "两次输入的密码不一致");
    EXPECT_EQ(CredentialPolicy::codeProblem("123456"), std::nullopt);
    EXPECT_EQ(textOf(CredentialPolicy::codeProblem("12345")), "验证码错误或已失效");
}

// Each problem names the field it is shown under, and its text leads back to it.
TEST(CredentialPolicy, EveryProblemNamesItsField) {
    using Field = CredentialProblem::Field;
    using Reason = CredentialProblem::Reason;
    const struct {
        Reason reason;
        Field field;
        const char* text;
    } rows[] = {
        {Reason::EmailMissing, Field::Email, "请输入邮箱"},
        {Reason::EmailTooLong, Field::Email, "邮箱过长"},
        {Reason::EmailMalformed, Field::Email, "邮箱格式不正确"},
        {Reason::PasswordMissing, Field::Password, "请输入密码"},
        {Reason::PasswordTooLong, Field::Password, "密码过长"},
        {Reason::PasswordLength, Field::Password, "密码需 8-64 位"},
        {Reason::PasswordComposition, Field::Password, "密码需同时包含英文字母和数字"},
        {Reason::PasswordsDiffer, Field::Password, "两次输入的密码不一致"},
        {Reason::CodeInvalid, Field::Code, "验证码错误或已失效"},
    };
    ASSERT_EQ(std::size(rows), CredentialProblem::all().size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        const CredentialProblem problem = CredentialProblem::of(row.reason);
        EXPECT_EQ(problem.field, row.field) << row.text;
        EXPECT_EQ(problem.text(), row.text);
        EXPECT_EQ(CredentialProblem::all()[i], problem) << row.text;
        EXPECT_EQ(CredentialProblem::fromText(row.text), problem) << row.text;
        // A validation error with that text carries the problem, wherever it was made.
        EXPECT_EQ(DomainError::validation(row.text).credentialProblem(), problem) << row.text;
        EXPECT_EQ(DomainError::validation(problem), DomainError::validation(row.text)) << row.text;
    }
    EXPECT_EQ(CredentialProblem::fromText("字段校验失败"), std::nullopt);
    EXPECT_EQ(CredentialProblem::fromText("邮箱格式不正确 "), std::nullopt);
    EXPECT_EQ(DomainError::validation("字段校验失败", "email").credentialProblem(), std::nullopt);
    EXPECT_EQ(DomainError::business(3001, "邮箱过长").credentialProblem(), std::nullopt);
}

}  // namespace
}  // namespace qiv
