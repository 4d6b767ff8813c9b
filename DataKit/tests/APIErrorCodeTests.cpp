#include "DataKit/API/APIErrorCode.h"

#include "DomainKit/Account/SessionEvents.h"

#include <gtest/gtest.h>

#include <limits>

namespace qiv {
namespace {

using A = APIClientAction;
using D = DomainError;

std::string describe(const DomainError& error) {
    std::string text = "kind " + std::to_string(static_cast<int>(error.kind())) + ", code " + error.code() + ", \"" +
                       error.userMessage() + "\"";
    if (error.reason()) text += ", reason " + *error.reason();
    if (error.retryAfter()) text += ", retry after " + std::to_string(*error.retryAfter());
    return text;
}

// Equality of two errors, printing both readably when they differ.
#define EXPECT_ERROR(actual, expected)                                                                              \
    do {                                                                                                            \
        const DomainError qivActual = (actual);                                                                     \
        const DomainError qivExpected = (expected);                                                                 \
        EXPECT_TRUE(qivActual == qivExpected) << describe(qivActual) << "\n   expected: " << describe(qivExpected); \
    } while (0)

struct Expected {
    std::int64_t code;
    const char* key;
    A action;
    bool invalidates;
    DomainError error;
    const char* message;
};

const std::string upgrade = "请求异常，请升级到最新版本后重试";
const std::string check = "请求校验失败，请稍后重试";
const std::string unavailable = "服务暂时不可用，请稍后再试";

// The server contract's table, written out independently of the code under test.
const std::vector<Expected>& contract() {
    static const std::vector<Expected> rows = {
        {0, "OK", A::None, false, D::unknown("code=0 不是错误"), "ok"},
        {1000, "INVALID_ARGUMENT", A::ShowMessage, false, D::validation("请求参数不合法"), "请求参数不合法"},
        {1001, "INVALID_JSON", A::ReportBug, false, D::server(1001, upgrade), "请求体不是合法 JSON"},
        {1002, "VALIDATION_FAILED", A::ShowMessage, false, D::validation("字段校验失败"), "字段校验失败"},
        {1003, "MISSING_CLIENT_HEADERS", A::ReportBug, false, D::server(1003, upgrade), "缺少客户端公共请求头"},
        {1004, "PAYLOAD_TOO_LARGE", A::ReportBug, false, D::server(1004, upgrade), "请求体过大"},
        {2000, "UNAUTHENTICATED", A::GotoLogin, true, D::unauthenticated(), "未登录"},
        {2001, "ACCESS_TOKEN_EXPIRED", A::RefreshAndRetry, true, D::sessionExpired(), "访问令牌已过期"},
        {2002, "ACCESS_TOKEN_INVALID", A::GotoLogin, true, D::sessionExpired(), "访问令牌无效"},
        {2003, "REFRESH_TOKEN_INVALID", A::GotoLogin, true, D::sessionExpired(), "登录已失效，请重新登录"},
        {2004, "SIGNATURE_REQUIRED", A::ReportBug, false, D::server(2004, check), "缺少签名"},
        {2005, "SIGNATURE_INVALID", A::GotoLogin, true, D::sessionExpired(), "签名无效"},
        {2006, "TIMESTAMP_OUT_OF_RANGE", A::SyncClockAndRetry, false,
         D::server(2006, "设备时间偏差过大，请校准系统时间后重试"), "设备时间偏差过大"},
        {2007, "NONCE_REPLAYED", A::RetryWithNewNonce, false, D::server(2007, check), "重复请求"},
        {2008, "DEVICE_REVOKED", A::GotoLogin, true, D::deviceRevoked(),
         "本机已下线（账号可能已在其他设备登录），请重新登录"},
        {2009, "ACCOUNT_BANNED", A::ShowMessageAndLogout, true, D::accountBanned(), "账号已被封禁"},
        {2010, "PERMISSION_DENIED", A::ShowMessage, false, D::business(2010, "无权限"), "无权限"},
        {2011, "RATE_LIMITED", A::BackoffRetry, false, D::rateLimited(), "操作过于频繁，请稍后再试"},
        {2012, "CLIENT_UPGRADE_REQUIRED", A::ForceUpgrade, false, D::upgradeRequired(), "当前版本过低，请升级"},
        {3001, "EMAIL_ALREADY_REGISTERED", A::ShowMessage, false, D::business(3001, "该邮箱已注册"), "该邮箱已注册"},
        {3002, "INVALID_CREDENTIALS", A::ShowMessage, false, D::business(3002, "邮箱或密码错误"), "邮箱或密码错误"},
        {3003, "REGISTRATION_CLOSED", A::ShowMessage, false, D::business(3003, "暂未开放注册"), "暂未开放注册"},
        {3004, "DEVICE_LIMIT_REACHED", A::ShowMessage, false, D::business(3004, "登录设备数已达上限"),
         "登录设备数已达上限"},
        {3005, "DEVICE_NOT_FOUND", A::Reload, false, D::business(3005, "设备不存在"), "设备不存在"},
        {3006, "CANNOT_KICK_CURRENT_DEVICE", A::ShowMessage, false, D::business(3006, "不能下线当前设备"),
         "不能下线当前设备"},
        {3007, "WEAK_PASSWORD", A::ShowMessage, false, D::business(3007, "密码需 8-64 位且同时包含字母和数字"),
         "密码需 8-64 位且同时包含字母和数字"},
        {3008, "EMAIL_ALREADY_BOUND", A::ShowMessage, false, D::emailAlreadyBound(), "该账号已绑定邮箱"},
        {3009, "DEVICE_ALREADY_REGISTERED", A::GotoLogin, false, D::deviceAlreadyRegistered(),
         "该设备已有账号，请使用邮箱登录"},
        {3010, "EMAIL_REQUIRED_FOR_LOGOUT", A::BindEmail, false, D::emailRequiredForLogout(), nullptr},
        {3011, "OLD_PASSWORD_INCORRECT", A::ShowMessage, false, D::business(3011, "当前密码不正确"), "当前密码不正确"},
        {3012, "VERIFICATION_CODE_INVALID", A::ShowMessage, false, D::business(3012, "验证码不正确或已失效"),
         "验证码不正确或已失效"},
        {3013, "PASSWORD_NOT_SET", A::BindEmail, false, D::emailRequiredForLogout(),
         "该账号尚未设置密码，请先绑定邮箱"},
        {3301, "NODE_NOT_FOUND", A::ReloadNodes, false, D::business(3301, "节点不存在"), "节点不存在"},
        {3303, "NO_AVAILABLE_NODE", A::ShowMessage, false, D::business(3303, "暂无可用节点"), "暂无可用节点"},
        {3304, "NODE_OFFLINE", A::ReloadNodes, false, D::business(3304, "节点维护中，请切换其他节点"),
         "节点维护中，请切换其他节点"},
        {3307, "PINNED_NODE_UNAVAILABLE", A::ChooseOtherNode, false, D::pinnedNodeUnavailable(),
         "固定的服务器暂不可用，请改选或自动连接"},
        {3308, "NO_PINNED_NODE", A::ReloadNodes, false, D::noPinnedNode(), "尚未固定服务器"},
        {3501, "EVENT_BATCH_TOO_LARGE", A::ReportBug, false, D::business(3501, "单批事件过多"), "单批事件过多"},
        {3801, "INVITE_CODE_INVALID", A::ShowMessage, false, D::business(3801, "邀请码无效"), "邀请码无效"},
        {3802, "INVITE_SELF_REFERRAL", A::ShowMessage, false, D::business(3802, "不能填写自己的邀请码"),
         "不能填写自己的邀请码"},
        {3803, "INVITE_ALREADY_BOUND", A::ShowMessage, false, D::business(3803, "已绑定其他邀请人"),
         "已绑定其他邀请人"},
        {3804, "INVITE_NOT_ELIGIBLE", A::ShowMessage, false, D::business(3804, "当前账号不符合绑定邀请的条件"),
         "当前账号不符合绑定邀请的条件"},
        {3805, "INVITE_BIND_WINDOW_EXPIRED", A::ShowMessage, false, D::business(3805, "已超过可填写邀请码的期限"),
         "已超过可填写邀请码的期限"},
        {3806, "INVITE_CAMPAIGN_UNAVAILABLE", A::Reload, false, D::business(3806, "邀请活动未开放或已结束"),
         "邀请活动未开放或已结束"},
        {3910, "TICKET_NOT_FOUND", A::Reload, false, D::business(3910, "工单不存在"), "工单不存在"},
        {3911, "TICKET_MESSAGE_LIMIT", A::ShowMessage, false, D::business(3911, "该工单消息已达上限，请提交新问题"),
         "该工单消息已达上限，请提交新问题"},
        {3912, "TICKET_IDEMPOTENCY_KEY_REUSED", A::ReportBug, false, D::business(3912, "同一幂等键的请求内容不同"),
         "同一幂等键的请求内容不同"},
        {3920, "NOTICE_NOT_FOUND", A::Reload, false, D::business(3920, "消息不存在或已下线"), "消息不存在或已下线"},
        {5000, "INTERNAL", A::RetryLater, false, D::server(5000, unavailable), "服务器内部错误"},
        {5001, "SERVICE_UNAVAILABLE", A::RetryLater, false, D::server(5001, unavailable), "服务暂不可用"},
        {5002, "UPSTREAM_TIMEOUT", A::RetryLater, false, D::server(5002, unavailable), "服务超时"},
    };
    return rows;
}

TEST(APIErrorCode, EveryCodeOfTheContractInTableOrder) {
    const auto& rows = contract();
    ASSERT_EQ(std::size(allAPIErrorCodes), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Expected& row = rows[i];
        SCOPED_TRACE(row.code);
        const APIErrorCode code = allAPIErrorCodes[i];
        EXPECT_EQ(rawValue(code), row.code);
        EXPECT_EQ(apiErrorCode(row.code), code);
        EXPECT_EQ(key(code), row.key);
        EXPECT_EQ(clientAction(code), row.action);
        EXPECT_EQ(invalidatesSession(code), row.invalidates);
        EXPECT_ERROR(domainError(code), row.error);
        if (row.message != nullptr) EXPECT_EQ(userMessage(code), row.message);
    }
    // 3010's wording is ours; it asks for an e-mail address before logging out.
    EXPECT_NE(std::string(userMessage(APIErrorCode::EmailRequiredForLogout)).find("绑定邮箱"), std::string::npos);
}

TEST(APIErrorCode, NumbersOutsideTheTableHaveNoCode) {
    const std::int64_t numbers[] = {-1,
                                    1,
                                    999,
                                    1005,
                                    1999,
                                    2013,
                                    3000,
                                    3014,
                                    3302,
                                    3305,
                                    3309,
                                    3807,
                                    4000,
                                    4999,
                                    5003,
                                    std::numeric_limits<std::int64_t>::max(),
                                    std::numeric_limits<std::int64_t>::min()};
    for (std::int64_t number : numbers) EXPECT_EQ(apiErrorCode(number), std::nullopt) << number;
}

TEST(APIErrorCode, RetryAfterCountsOnlyForRateLimited) {
    EXPECT_ERROR(domainError(APIErrorCode::RateLimited, 30), D::rateLimited(30));
    EXPECT_ERROR(domainError(APIErrorCode::InternalError, 30), D::server(5000, unavailable));
}

TEST(APIClientAction, WireWordsInOrderAndNothingElse) {
    const char* words[] = {"none",
                           "show_message",
                           "report_bug",
                           "goto_login",
                           "refresh_and_retry",
                           "sync_clock_and_retry",
                           "retry_with_new_nonce",
                           "show_message_and_logout",
                           "backoff_retry",
                           "force_upgrade",
                           "reload",
                           "reload_nodes",
                           "retry_later",
                           "bind_email",
                           "choose_other_node",
                           "contact_support"};
    ASSERT_EQ(std::size(allAPIClientActions), std::size(words));
    for (std::size_t i = 0; i < std::size(words); ++i) {
        EXPECT_EQ(toWire(allAPIClientActions[i]), words[i]);
        EXPECT_EQ(fromWire<APIClientAction>(words[i]), allAPIClientActions[i]);
    }
    for (const char* word : {"", "SHOW_MESSAGE", "show-message", "showMessage", " none", "unknown"}) {
        EXPECT_EQ(fromWire<APIClientAction>(word), std::nullopt) << word;
    }
}

TEST(APIErrorCode, FallbackByRange) {
    struct Case {
        std::int64_t code;
        std::string message;
        DomainError expected;
    };
    const Case cases[] = {
        {1500, "  名称太长 \n", D::validation("名称太长")},
        {1500, "", D::validation("请求参数不合法")},
        {1500, " \t\r\n\u3000", D::validation("请求参数不合法")},
        {1000 - 1, "", D::server(999, unavailable)},
        {1999, "x", D::validation("x")},
        {3000, " 余额不足 ", D::business(3000, "余额不足")},
        {3999, "", D::business(3999, "操作失败，请稍后重试")},
        {4000, "", D::server(4000, unavailable)},
        {2999, "中间", D::server(2999, "中间")},
        {-3, "", D::server(-3, unavailable)},
        {0, "", D::server(0, unavailable)},
        {9000, "  维护中  ", D::server(9000, "维护中")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_ERROR(fallbackError(c.code, c.message), c.expected);
    }
}

struct FailureMapping : ::testing::Test {
    FailureMapping() {
        subscription = events.subscribe([this](SessionInvalidationReason r) { emitted.push_back(r); });
    }
    DomainError map(std::int64_t code, std::string message = "服务器的话", std::optional<std::string> reason = {},
                    HTTPHeaders headers = {}, bool broadcasts = true) {
        return mapper.failure(code, message, reason, HTTPReply{200, std::move(headers), ""}, broadcasts);
    }

    SessionEvents events;
    APIFailureMapper mapper{events};
    std::vector<SessionInvalidationReason> emitted;
    SessionEvents::Subscription subscription;
};

TEST_F(FailureMapping, TableCodesUseTheTablesTextsNotTheServers) {
    EXPECT_ERROR(map(1000, "server text", "too_long"), D::validation("请求参数不合法", "too_long"));
    EXPECT_ERROR(map(1002, "server text"), D::validation("字段校验失败"));
    EXPECT_ERROR(map(3001, "server text", "dup"), D::business(3001, "该邮箱已注册"));  // only validation keeps a reason
    EXPECT_ERROR(map(5000, "boom"), D::server(5000, unavailable));
    EXPECT_ERROR(map(2008, "x", "kicked"), D::deviceRevoked());
    EXPECT_ERROR(map(3013), D::emailRequiredForLogout());
    EXPECT_ERROR(map(3307), D::pinnedNodeUnavailable());
    EXPECT_ERROR(map(3308), D::noPinnedNode());
    EXPECT_EQ(map(3308).code(), "3308");
    EXPECT_ERROR(map(3301), D::business(3301, "节点不存在"));
    EXPECT_ERROR(map(0), D::unknown("code=0 不是错误"));
    EXPECT_TRUE(emitted.empty());
}

TEST_F(FailureMapping, UnknownCodesFallBackWithoutTheReason) {
    EXPECT_ERROR(map(1500, "  名称太长  ", "too_long"), D::validation("名称太长"));
    EXPECT_ERROR(map(3999, ""), D::business(3999, "操作失败，请稍后重试"));
    EXPECT_ERROR(map(2013, "升级网关"), D::server(2013, "升级网关"));
}

TEST_F(FailureMapping, RateLimitedTakesRetryAfterAndTheReason) {
    EXPECT_ERROR(map(2011, "x", "burst", {{"Retry-After", "30"}}), D::rateLimited(30, "burst"));
    EXPECT_ERROR(map(2011, "x", "burst"), D::rateLimited(std::nullopt, "burst"));
    EXPECT_ERROR(map(2011, "x", std::nullopt, {{"retry-after", " 5\t"}}), D::rateLimited(5));
    EXPECT_ERROR(map(2011, "x", std::nullopt, {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}), D::rateLimited());
}

TEST(APIFailureMapper, RetryAfterReadsOnlyWholeSeconds) {
    const std::pair<std::optional<std::string>, std::optional<std::int64_t>> cases[] = {
        {"30", 30},
        {" \t30 \t", 30},
        {"+7", 7},
        {"-7", -7},  // no bound is applied
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-7", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"30s", std::nullopt},
        {"3 0", std::nullopt},
        {"\n30", std::nullopt},  // only spaces and tabs are trimmed
        {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        HTTPReply reply{429, {}, ""};
        if (value) reply.headers.push_back({"Retry-After", *value});
        EXPECT_EQ(APIFailureMapper::retryAfter(reply), expected) << value.value_or("<absent>");
    }
}

TEST_F(FailureMapping, UpgradeRequiredIsBroadcastOnlyByBroadcastingEndpoints) {
    EXPECT_ERROR(map(2012, "x", std::nullopt, {}, /*broadcasts=*/false), D::upgradeRequired());
    EXPECT_TRUE(emitted.empty());
    EXPECT_ERROR(map(2012, "x", std::nullopt, {}, /*broadcasts=*/true), D::upgradeRequired());
    EXPECT_EQ(emitted, std::vector{SessionInvalidationReason::UpgradeRequired});
}

TEST_F(FailureMapping, SessionCodesEmitNothingHere) {
    for (std::int64_t code : {2000, 2001, 2002, 2003, 2005, 2008, 2009}) (void)map(code);
    EXPECT_TRUE(emitted.empty()) << "the session invalidation emits these, not the failure mapping";
}

}  // namespace
}  // namespace qiv
