#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/OperationsPolicy.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qiv {
namespace {

TEST(OperationsPolicyTest, InviteCodesAreNormalisedThenChecked) {
    struct Case {
        const char* typed;
        const char* normalized;
        bool valid;
    };
    const Case cases[] = {
        {" Ab-C1 23 ", "AbC123", true},
        {"QIVDM1", "QIVDM1", true},
        {"qivdm", "qivdm", false},                          // five
        {"QIVDEMO", "QIVDEMO", false},                      // seven
        {"QIVDé1", "QIVDé1", false},                        // six characters, seven bytes
        {"ABCD-EF01-2345-6789", "abcdef0123456789", true},  // sixteen hex digits, lower-cased
        {"abcdef012345678g", "abcdef012345678g", false},    // sixteen, not hex: case kept
        {"ABCDEF0123456789X", "ABCDEF0123456789X", false},  // seventeen
        {"\u3000QIV\tDM1\n", "QIVDM1", true},               // any white space, inside too
        {"QIV_M1", "QIV_M1", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        const std::string normalized = OperationsPolicy::normalizeInviteCode(test.typed);
        EXPECT_EQ(normalized, test.normalized);
        EXPECT_EQ(OperationsPolicy::isValidInviteCode(normalized), test.valid);
    }
    EXPECT_FALSE(OperationsPolicy::isValidInviteCode("ABCDEF0123456789"));  // upper-case hex is not the second form
}

TEST(OperationsPolicyTest, KeysAre24LowerHexDigitsAndDiffer) {
    const std::string first = OperationsPolicy::makeIdempotencyKey();
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, OperationsPolicy::makeIdempotencyKey());
}

TEST(OperationsFailureTest, MessagesAndReloads) {
    const std::string fallback = "兜底";
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string message;
        bool reload;
    };
    const Case cases[] = {
        {"reused key", std::make_exception_ptr(DomainError::business(3912, "同一幂等键的请求内容不同")),
         "内容与上次提交不一致，上一次提交可能已成功，请先刷新查看", false},
        {"gone notice", std::make_exception_ptr(DomainError::business(3920, "消息不存在或已下线")),
         "消息不存在或已下线", true},
        {"gone ticket", std::make_exception_ptr(DomainError::business(3910, "工单不存在")), "工单不存在", true},
        {"campaign over", std::make_exception_ptr(DomainError::business(3806, "邀请活动未开放或已结束")),
         "邀请活动未开放或已结束", true},
        {"other business", std::make_exception_ptr(DomainError::business(3911, "上限")), "上限", false},
        {"server 3910", std::make_exception_ptr(DomainError::server(3910, "服务端")), "服务端", false},
        {"server 3912", std::make_exception_ptr(DomainError::server(3912, "服务端")), "服务端", false},
        {"network", std::make_exception_ptr(DomainError::network()), "网络连接失败，请检查网络后重试", false},
        {"daily quota", std::make_exception_ptr(DomainError::rateLimited(5, "ticket_daily_quota")),
         "今天提交的新问题已达上限，请明天再试", false},
        {"message quota", std::make_exception_ptr(DomainError::rateLimited(5, "ticket_message_quota")),
         "消息发送过于频繁，请稍后再试", false},
        {"rate limited", std::make_exception_ptr(DomainError::rateLimited()), "操作过于频繁，请稍后再试", false},
        {"too long", std::make_exception_ptr(DomainError::validation("x", "too_long")), "内容过长，请删减后再提交",
         false},
        {"other validation", std::make_exception_ptr(DomainError::validation("x", "empty")), fallback, false},
        {"decoding", std::make_exception_ptr(DomainError::decoding()), fallback, false},
        {"not a domain error", std::make_exception_ptr(std::runtime_error("x")), fallback, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(OperationsFailure::message(test.error, fallback), test.message);
        EXPECT_EQ(OperationsFailure::needsReload(test.error), test.reload);
    }
}

}  // namespace
}  // namespace qiv
