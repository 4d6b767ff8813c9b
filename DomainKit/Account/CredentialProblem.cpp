#include "DomainKit/Account/CredentialProblem.h"

#include <algorithm>

namespace qiv {
namespace {

using Field = CredentialProblem::Field;
using Reason = CredentialProblem::Reason;

struct Row {
    Reason reason;
    Field field;
    const char* text;
};

// One row per reason, in its order.
constexpr Row rows[] = {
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

constexpr bool inReasonOrder() {
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (static_cast<std::size_t>(rows[i].reason) != i) return false;
    }
    return true;
}
static_assert(inReasonOrder(), "rows are looked up by reason");

const Row& rowOf(Reason reason) {
    return rows[static_cast<std::size_t>(reason)];
}

}  // namespace

CredentialProblem CredentialProblem::of(Reason reason) {
    return {rowOf(reason).field, reason};
}

const std::array<CredentialProblem, 9>& CredentialProblem::all() {
    static_assert(std::size(rows) == 9, "one row per reason");
    static const std::array<CredentialProblem, 9> problems = [] {
        std::array<CredentialProblem, 9> list{};
        std::transform(std::begin(rows), std::end(rows), list.begin(), [](const Row& row) {
            return CredentialProblem{row.field, row.reason};
        });
        return list;
    }();
    return problems;
}

std::optional<CredentialProblem> CredentialProblem::fromText(std::string_view text) {
    for (const Row& row : rows) {
        if (text == row.text) return CredentialProblem{row.field, row.reason};
    }
    return std::nullopt;
}

std::string CredentialProblem::text() const {
    return rowOf(reason).text;
}

}  // namespace qiv
