#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsContentKind.h"
#include "DomainKit/Operations/OperationsContentPage.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/OperationsNoticeCategory.h"
#include "DomainKit/Operations/OperationsPolicy.h"
#include "DomainKit/Operations/OperationsTicket.h"
#include "DomainKit/Operations/OperationsTicketPage.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace qiv {
namespace {

std::string operationsPolicyRepeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(OperationsRecords, NoticeCategoriesTheirWordsAndTitles) {
    const struct {
        std::optional<std::string> word;
        OperationsNoticeCategory category;
    } cases[] = {
        {"membership", OperationsNoticeCategory::Membership},
        {"security", OperationsNoticeCategory::Security},
        {std::nullopt, OperationsNoticeCategory::System},
        {"", OperationsNoticeCategory::System},
        {"Security", OperationsNoticeCategory::System},
        {"promotion", OperationsNoticeCategory::System},
    };
    for (const auto& c : cases) EXPECT_EQ(noticeCategoryFromWire(c.word), c.category) << c.word.value_or("<none>");
    EXPECT_EQ(fromWire<OperationsNoticeCategory>("promotion"), std::nullopt);

    std::vector<std::string> titles;
    for (const auto category : allOperationsNoticeCategories) {
        titles.emplace_back(title(category));
        EXPECT_EQ(fromWire<OperationsNoticeCategory>(toWire(category)), category);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"会员", "活动", "线路", "账号安全", "更新", "系统"}));

    for (const auto kind : allOperationsContentKinds) EXPECT_EQ(fromWire<OperationsContentKind>(toWire(kind)), kind);
    EXPECT_EQ(fromWire<OperationsContentKind>("notice"), std::nullopt);
}

TEST(OperationsRecords, RolesPagesAndReadCopies) {
    using Role = OperationsTicketMessage::Role;
    EXPECT_EQ(Role::fromWire("user"), Role::user());
    EXPECT_EQ(Role::fromWire("support"), Role::support());
    EXPECT_EQ(Role::fromWire("User"), Role::other("User"));
    EXPECT_EQ(Role::fromWire("bot").otherWord(), "bot");

    EXPECT_FALSE(OperationsContentPage{}.hasMore());
    EXPECT_TRUE((OperationsContentPage{{}, " "}.hasMore()));
    EXPECT_TRUE((OperationsTicketPage{{}, "c2"}.hasMore()));

    OperationsContent notice{.id = "n1", .title = "维护通知", .read = std::nullopt};
    const OperationsContent read = notice.markedRead();
    EXPECT_EQ(read.read, true);
    notice.read = true;
    EXPECT_EQ(read, notice) << "only the read flag changes";
}

TEST(OperationsPolicy, ClipKeepsWholeCharactersWithinTheScalarLimit) {
    const std::string ascii2500 = operationsPolicyRepeat("a", 2500);
    EXPECT_EQ(OperationsPolicy::clip(ascii2500, 2500), ascii2500);
    EXPECT_EQ(OperationsPolicy::clip(ascii2500 + "b", 2500), ascii2500);

    // "e" + U+0301 is one character of two scalars: it straddles the limit and goes whole.
    const std::string straddling = operationsPolicyRepeat("a", 2499) + "e\xCC\x81";
    EXPECT_EQ(OperationsPolicy::clip(straddling, 2500), operationsPolicyRepeat("a", 2499));

    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 5 scalars
    const struct {
        std::string text;
        std::size_t limit;
        std::string clipped;
    } cases[] = {
        {"诊断报告", 2, "诊断"},
        {"ab" + family, 6, "ab"},
        {"ab" + family, 7, "ab" + family},
        {"ab" + family + "c", 7, "ab" + family},
        {"", 0, ""},
        {"x", 0, ""},
    };
    for (const auto& c : cases) {
        const std::string clipped = OperationsPolicy::clip(c.text, c.limit);
        EXPECT_EQ(clipped, c.clipped) << c.text << " / " << c.limit;
        EXPECT_LE(unicode::scalarCount(clipped), c.limit);
    }
}

TEST(OperationsPolicy, TicketProblems) {
    const std::string text2500 = operationsPolicyRepeat("问", 2500);
    const std::string title200 = operationsPolicyRepeat("题", 200);
    const std::optional<std::string> none;
    const struct {
        std::optional<std::string> title;
        std::string text;
        bool appending;
        std::optional<std::string> problem;
    } cases[] = {
        {"   ", "连接失败", false, "请填写标题和内容"},
        {"标题", " \n ", false, "请填写标题和内容"},
        {std::nullopt, "连接失败", false, "请填写标题和内容"},
        {"   ", "连接失败", true, none},
        {std::nullopt, " \n\t\u3000", true, "请填写内容"},
        {title200 + "题", "连接失败", false, "内容过长，请删减后再提交"},
        {title200, "连接失败", false, none},
        {title200 + "题", "连接失败", true, none},
        {"标题", " \n" + text2500 + "\n ", false, none},
        {"标题", text2500 + "问", false, "内容过长，请删减后再提交"},
        {std::nullopt, text2500 + "问", true, "内容过长，请删减后再提交"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OperationsPolicy::ticketProblem(c.title, c.text, c.appending), c.problem)
            << c.title.value_or("<none>").substr(0, 20) << " | " << c.text.substr(0, 20) << " | " << c.appending;
    }
}

TEST(OperationsPolicy, IdempotencyKeysAre24FreshHexDigits) {
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        const std::string key = OperationsPolicy::makeIdempotencyKey();
        ASSERT_EQ(key.size(), OperationsPolicy::idempotencyKeyLength);
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 50u);
}

TEST(OperationsPolicy, InviteCodesNormalisedThenChecked) {
    const struct {
        std::string typed;
        std::string normalized;
        bool valid;
    } cases[] = {
        {"ABCD-EF01-2345-6789", "abcdef0123456789", true},
        {" aB3 x-9Z\u3000", "aB3x9Z", true},
        {" Ab-C1 23 ", "AbC123", true},
        {"abcdef0123456789", "abcdef0123456789", true},
        {"GHIJ-KLMN-OPQR-STUV", "GHIJKLMNOPQRSTUV", false},
        {"aB3x9", "aB3x9", false},
        {"aB3x9Zq", "aB3x9Zq", false},
        {"\u00C0B3x9Z", "\u00C0B3x9Z", false},  // six characters, seven bytes
        {"aB3_9Z", "aB3_9Z", false},
        {"abcdef012345678g", "abcdef012345678g", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        const std::string normalized = OperationsPolicy::normalizeInviteCode(c.typed);
        EXPECT_EQ(normalized, c.normalized) << c.typed;
        EXPECT_EQ(OperationsPolicy::isValidInviteCode(normalized), c.valid) << c.typed;
    }
    EXPECT_FALSE(OperationsPolicy::isValidInviteCode("ABCDEF0123456789")) << "upper-case hex is not a code";
    EXPECT_FALSE(OperationsPolicy::isValidInviteCode("aB-x9Z")) << "a hyphen is removed before the check, not by it";
}

TEST(OperationsFailure, MessagesAndReloads) {
    const std::string fallback = "提交失败，请稍后重试";
    const struct {
        std::exception_ptr error;
        std::string message;
        bool reload;
    } cases[] = {
        {std::make_exception_ptr(DomainError::business(3912, "同一幂等键的请求内容不同")),
         "内容与上次提交不一致，上一次提交可能已成功，请先刷新查看", false},
        {std::make_exception_ptr(DomainError::business(3910, "工单不存在")), "工单不存在", true},
        {std::make_exception_ptr(DomainError::business(3806, "邀请活动未开放或已结束")), "邀请活动未开放或已结束",
         true},
        {std::make_exception_ptr(DomainError::business(3920, "消息不存在或已下线")), "消息不存在或已下线", true},
        {std::make_exception_ptr(DomainError::business(3911, "该工单消息已达上限，请提交新问题")),
         "该工单消息已达上限，请提交新问题", false},
        {std::make_exception_ptr(DomainError::server(3912, "服务繁忙")), "服务繁忙", false},
        {std::make_exception_ptr(DomainError::server(3910, "工单不存在")), "工单不存在", false},
        {std::make_exception_ptr(DomainError::network()), "网络连接失败，请检查网络后重试", false},
        // An unreadable reply never blames the network.
        {std::make_exception_ptr(DomainError::decoding()), "数据解析失败，请稍后重试", false},
        {std::make_exception_ptr(DomainError::rateLimited(30, "ticket_daily_quota")),
         "今天提交的新问题已达上限，请明天再试", false},
        {std::make_exception_ptr(DomainError::rateLimited(std::nullopt, "ticket_message_quota")),
         "消息发送过于频繁，请稍后再试", false},
        {std::make_exception_ptr(DomainError::rateLimited()), "操作过于频繁，请稍后再试", false},
        {std::make_exception_ptr(DomainError::rateLimited(5, "Ticket_daily_quota")), "操作过于频繁，请稍后再试", false},
        {std::make_exception_ptr(DomainError::validation("太长", "too_long")), "内容过长，请删减后再提交", false},
        {std::make_exception_ptr(DomainError::validation("标题为空", "title")), fallback, false},
        {std::make_exception_ptr(DomainError::validation("标题为空")), fallback, false},
        {std::make_exception_ptr(DomainError::sessionExpired()), fallback, false},
        {std::make_exception_ptr(std::runtime_error("socket closed")), fallback, false},
        {nullptr, fallback, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(OperationsFailure::message(cases[i].error, fallback), cases[i].message) << "case " << i;
        EXPECT_EQ(OperationsFailure::needsReload(cases[i].error), cases[i].reload) << "case " << i;
    }
}

// Only an ending without an answer is kept from the user.
TEST(OperationsFailureTest, QuietEndings) {
    EXPECT_TRUE(OperationsFailure::isQuiet(std::make_exception_ptr(CancelledError())));
    EXPECT_TRUE(OperationsFailure::isQuiet(std::make_exception_ptr(DomainError::sessionChanged())));
    EXPECT_FALSE(OperationsFailure::isQuiet(std::make_exception_ptr(DomainError::network())));
    EXPECT_FALSE(OperationsFailure::isQuiet(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_FALSE(OperationsFailure::isQuiet(nullptr));
}

}  // namespace
}  // namespace qiv
