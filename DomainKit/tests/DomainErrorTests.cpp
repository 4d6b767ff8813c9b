#include "DomainKit/DomainError.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <type_traits>

namespace qiv {
namespace {

using DomainErrorKind = DomainError::Kind;

struct CaseRow {
    DomainError error;
    DomainErrorKind kind;
    std::string message;
    std::string code;
    bool silent = false;
    bool relogin = false;
    bool nodeFailure = false;
};

// One representative value of every case, in declaration order.
std::vector<CaseRow> allCases() {
    return {
        {DomainError::rateLimited(30), DomainErrorKind::RateLimited, "操作过于频繁，请 30 秒后再试", "rate_limited"},
        {DomainError::validation("密码至少 8 位"), DomainErrorKind::Validation, "密码至少 8 位", "validation"},
        {DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::SignedOut),
         DomainErrorKind::AccountDeletionDeviceRevoked, "本机已退出登录，账号未删除", "deletion_device_revoked"},
        {DomainError::business(3999, "邀请码已失效"), DomainErrorKind::Business, "邀请码已失效", "3999"},
        {DomainError::server(5003, "维护中"), DomainErrorKind::Server, "维护中", "5003"},
        {DomainError::vpnConfigurationFailed("无法写入配置"), DomainErrorKind::VpnConfigurationFailed,
         "VPN 启动失败：无法写入配置", "vpn_configuration_failed"},
        {DomainError::tunnelConnectFailed("握手失败"), DomainErrorKind::TunnelConnectFailed, "节点暂时连不上：握手失败",
         "tunnel_connect_failed", false, false, true},
        {DomainError::unknown("boom"), DomainErrorKind::Unknown, "发生未知错误，请稍后重试", "unknown"},
        {DomainError::network(), DomainErrorKind::Network, "网络连接失败，请检查网络后重试", "network"},
        {DomainError::unauthenticated(), DomainErrorKind::Unauthenticated, "请先登录", "unauthenticated", false, true},
        {DomainError::sessionExpired(), DomainErrorKind::SessionExpired, "登录已失效，请重新登录", "session_expired", false, true},
        {DomainError::deviceRevoked(), DomainErrorKind::DeviceRevoked, "本机已下线（账号可能已在其他设备登录），请重新登录",
         "device_revoked", false, true},
        {DomainError::accountBanned(), DomainErrorKind::AccountBanned, "账号已被封禁，如有疑问请联系客服", "account_banned", false,
         true},
        {DomainError::upgradeRequired(), DomainErrorKind::UpgradeRequired, "当前版本过低，请升级到最新版本", "upgrade_required"},
        {DomainError::deviceIdentityUnavailable(), DomainErrorKind::DeviceIdentityUnavailable,
         "暂时无法读取本机设备身份，请解锁系统密钥环后重试", "device_identity_unavailable"},
        {DomainError::sessionChanged(), DomainErrorKind::SessionChanged, "账号状态已变化，本次操作未完成，请重试",
         "session_changed", true},
        {DomainError::emailAlreadyBound(), DomainErrorKind::EmailAlreadyBound, "该账号已绑定邮箱", "3008"},
        {DomainError::deviceAlreadyRegistered(), DomainErrorKind::DeviceAlreadyRegistered, "该设备已有账号，请使用邮箱登录",
         "3009"},
        {DomainError::emailRequiredForLogout(), DomainErrorKind::EmailRequiredForLogout,
         "请先绑定邮箱再退出登录，以免无法找回账号", "3010"},
        {DomainError::accountDeletionNotCompleted(), DomainErrorKind::AccountDeletionNotCompleted, "账号删除未生效，请重试",
         "deletion_not_completed"},
        {DomainError::accountDeletionUnconfirmed(), DomainErrorKind::AccountDeletionUnconfirmed, "删除结果无法确认，请重试",
         "deletion_unconfirmed"},
        {DomainError::accountDeletionPending(), DomainErrorKind::AccountDeletionPending, "账号删除结果待确认，请稍后重试",
         "deletion_pending"},
        {DomainError::pinnedNodeUnavailable(), DomainErrorKind::PinnedNodeUnavailable, "固定的服务器暂不可用，请改选或自动连接",
         "3307"},
        {DomainError::noPinnedNode(), DomainErrorKind::NoPinnedNode, "尚未固定服务器", "3308"},
        {DomainError::pinnedNodeUnreachable(), DomainErrorKind::PinnedNodeUnreachable,
         "固定的服务器暂时连不上，请改选其他服务器或本次自动连接", "pinned_node_unreachable"},
        {DomainError::decoding(), DomainErrorKind::Decoding, "数据解析失败，请稍后重试", "decoding"},
        {DomainError::vpnPermissionDenied(), DomainErrorKind::VpnPermissionDenied, "需要允许添加 VPN 配置才能连接",
         "vpn_permission_denied"},
    };
}

TEST(DomainError, EveryCaseHasItsMessageCodeAndFlags) {
    const auto rows = allCases();
    ASSERT_EQ(rows.size(), 27u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.code);
        // The kinds are declared in the table's order.
        EXPECT_EQ(static_cast<std::size_t>(row.kind), i);
        EXPECT_EQ(row.error.kind(), row.kind);
        EXPECT_EQ(row.error.userMessage(), row.message);
        EXPECT_STREQ(row.error.what(), row.message.c_str());
        EXPECT_EQ(row.error.errorDescription(), row.message);
        EXPECT_EQ(row.error.code(), row.code);
        EXPECT_EQ(row.error.isSilent(), row.silent);
        EXPECT_EQ(row.error.requiresRelogin(), row.relogin);
        EXPECT_EQ(row.error.isNodeConnectFailure(), row.nodeFailure);
        if (row.silent) {
            EXPECT_EQ(row.error.presentableMessage(), std::nullopt);
        } else {
            EXPECT_EQ(row.error.presentableMessage(), row.message);
        }
    }
}

TEST(DomainError, CasesAreDistinctAndEqualToThemselves) {
    const auto rows = allCases();
    const auto again = allCases();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < again.size(); ++j) {
            EXPECT_EQ(rows[i].error == again[j].error, i == j) << rows[i].code << " vs " << again[j].code;
        }
    }
}

TEST(DomainError, RateLimitedShowsOnlyAPositiveWait) {
    struct Row {
        std::optional<std::int64_t> retryAfter;
        std::string message;
    };
    const Row rows[] = {
        {1, "操作过于频繁，请 1 秒后再试"},
        {30, "操作过于频繁，请 30 秒后再试"},
        {12345, "操作过于频繁，请 12345 秒后再试"},  // no digit grouping
        {0, "操作过于频繁，请稍后再试"},
        {-5, "操作过于频繁，请稍后再试"},
        {std::nullopt, "操作过于频繁，请稍后再试"},
    };
    for (const auto& row : rows) {
        for (const auto& reason : {std::optional<std::string>{}, std::optional<std::string>{"login"}}) {
            const auto error = DomainError::rateLimited(row.retryAfter, reason);
            EXPECT_EQ(error.userMessage(), row.message);
            EXPECT_EQ(error.code(), "rate_limited");
            EXPECT_EQ(error.retryAfter(), row.retryAfter);
            EXPECT_EQ(error.reason(), reason);
        }
    }
}

TEST(DomainError, EmptyMessagesFallBackButBlanksAreShown) {
    EXPECT_EQ(DomainError::validation("").userMessage(), "输入内容不正确");
    EXPECT_EQ(DomainError::validation(" ").userMessage(), " ");
    EXPECT_EQ(DomainError::validation("", "weak_password").reason(), "weak_password");

    const auto business = DomainError::business(3999, "");
    EXPECT_EQ(business.userMessage(), "操作失败，请稍后重试");
    EXPECT_EQ(business.code(), "3999");
    EXPECT_EQ(business.serverCode(), 3999);
    EXPECT_EQ(DomainError::business(-12, "x").code(), "-12");

    const auto server = DomainError::server(5000, "");
    EXPECT_EQ(server.userMessage(), "服务暂时不可用，请稍后再试");
    EXPECT_EQ(server.code(), "5000");
}

TEST(DomainError, VpnAndTunnelDetails) {
    const std::string timeout = DomainError::connectTimeoutDetail;
    EXPECT_EQ(timeout, "连接超时，请稍后重试");

    EXPECT_EQ(DomainError::vpnConfigurationFailed(timeout).userMessage(), "连接超时，请稍后重试");
    EXPECT_EQ(DomainError::vpnConfigurationFailed("").userMessage(), "VPN 启动失败，请稍后重试");
    EXPECT_EQ(DomainError::vpnConfigurationFailed("无法写入配置").userMessage(), "VPN 启动失败：无法写入配置");
    // Only an exact match is the time-out.
    EXPECT_EQ(DomainError::vpnConfigurationFailed(timeout + " ").userMessage(), "VPN 启动失败：连接超时，请稍后重试 ");

    EXPECT_EQ(DomainError::tunnelConnectFailed(timeout).userMessage(), "节点暂时连不上：连接超时，请稍后重试");
    EXPECT_EQ(DomainError::tunnelConnectFailed("").userMessage(), "节点暂时连不上，请稍后重试");
    EXPECT_TRUE(DomainError::tunnelConnectFailed("").isNodeConnectFailure());
    EXPECT_FALSE(DomainError::vpnConfigurationFailed(timeout).isNodeConnectFailure());
}

TEST(DomainError, UnknownNeverShowsItsDescription) {
    for (const std::string text : {"", "socket closed", "令牌无效"}) {
        const auto error = DomainError::unknown(text);
        EXPECT_EQ(error.userMessage(), "发生未知错误，请稍后重试");
        EXPECT_EQ(error.detail(), text);
    }
}

TEST(DomainError, DeletionDeviceRevokedMessagePerReason) {
    const std::pair<SessionRecoveryReason, std::string> rows[] = {
        {SessionRecoveryReason::DeviceRevoked, "本机已下线，账号未删除，请重新登录后再删除"},
        {SessionRecoveryReason::SignedInElsewhere, "账号已在其他设备登录，本机已下线，账号未删除"},
        {SessionRecoveryReason::RemovedFromAccount, "本机已被移出账号，账号未删除"},
        {SessionRecoveryReason::ReboundToOtherAccount, "本机已登录其他账号，账号未删除"},
        {SessionRecoveryReason::TokenReused, "登录已失效，账号未删除，请重新登录后再删除"},
        {SessionRecoveryReason::SignedOut, "本机已退出登录，账号未删除"},
        {SessionRecoveryReason::AccountDeleted, "账号已删除"},
        {SessionRecoveryReason::DeviceAlreadyRegistered, "这台电脑正被其他账号使用，账号未删除"},
    };
    for (const auto& [reason, message] : rows) {
        const auto error = DomainError::accountDeletionDeviceRevoked(reason);
        EXPECT_EQ(error.userMessage(), message);
        EXPECT_EQ(error.code(), "deletion_device_revoked");
        EXPECT_EQ(error.recoveryReason(), reason);
        EXPECT_FALSE(error.requiresRelogin());
    }
    EXPECT_TRUE(DomainError::deviceRevoked().requiresRelogin());
}

TEST(DomainError, EqualityComparesEveryPayloadField) {
    EXPECT_EQ(DomainError::rateLimited(5), DomainError::rateLimited(5));
    EXPECT_NE(DomainError::rateLimited(5), DomainError::rateLimited(5, "login"));
    EXPECT_NE(DomainError::rateLimited(5, "login"), DomainError::rateLimited(5, "sms"));
    EXPECT_NE(DomainError::rateLimited(5), DomainError::rateLimited(6));
    EXPECT_NE(DomainError::rateLimited(), DomainError::rateLimited(0));
    EXPECT_NE(DomainError::validation("a"), DomainError::validation("a", "r"));
    EXPECT_EQ(DomainError::validation("a", "r"), DomainError::validation("a", "r"));
    EXPECT_NE(DomainError::unknown("a"), DomainError::unknown("b"));
    EXPECT_NE(DomainError::business(1, "x"), DomainError::business(2, "x"));
    EXPECT_NE(DomainError::business(1, "x"), DomainError::server(1, "x"));
    EXPECT_NE(DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::SignedOut),
              DomainError::accountDeletionDeviceRevoked(SessionRecoveryReason::TokenReused));
    // Same words, different cases.
    EXPECT_NE(DomainError::vpnConfigurationFailed("x"), DomainError::tunnelConnectFailed("x"));
}

TEST(DomainError, CopiesAreCheapEqualAndKeepWhat) {
    static_assert(std::is_nothrow_copy_constructible_v<DomainError>);
    static_assert(std::is_nothrow_copy_assignable_v<DomainError>);
    const auto original = DomainError::validation("用户名已存在", "taken");
    const DomainError copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_STREQ(copy.what(), "用户名已存在");
}

TEST(DomainError, PayloadAccessorsAreEmptyForOtherCases) {
    const auto error = DomainError::network();
    EXPECT_EQ(error.retryAfter(), std::nullopt);
    EXPECT_EQ(error.reason(), std::nullopt);
    EXPECT_EQ(error.message(), "");
    EXPECT_EQ(error.serverCode(), std::nullopt);
    EXPECT_EQ(error.recoveryReason(), std::nullopt);
    EXPECT_EQ(error.detail(), "");
    EXPECT_EQ(DomainError::unknown("x").message(), "");
    EXPECT_EQ(DomainError::validation("x").detail(), "");
}

TEST(DomainError, WrapKeepsDomainErrorsAndTurnsTheRestIntoUnknown) {
    const auto wrapped = [](auto&& thrower) {
        try {
            thrower();
        } catch (...) {
            return DomainError::wrap(std::current_exception());
        }
        ADD_FAILURE() << "nothing thrown";
        return DomainError::decoding();
    };

    EXPECT_EQ(wrapped([] { throw DomainError::network(); }), DomainError::network());
    const auto limited = DomainError::rateLimited(7, "sms");
    EXPECT_EQ(wrapped([&] { throw limited; }), limited);

    const auto fromStd = wrapped([] { throw std::runtime_error("socket closed"); });
    EXPECT_EQ(fromStd, DomainError::unknown("socket closed"));
    EXPECT_EQ(fromStd.userMessage(), "发生未知错误，请稍后重试");
    EXPECT_EQ(fromStd.code(), "unknown");

    const auto fromOther = wrapped([] { throw 42; });
    EXPECT_EQ(fromOther.kind(), DomainErrorKind::Unknown);
    EXPECT_FALSE(fromOther.detail().empty());

    EXPECT_EQ(DomainError::wrap(std::make_exception_ptr(DomainError::sessionChanged())), DomainError::sessionChanged());
    EXPECT_EQ(DomainError::wrap(nullptr).kind(), DomainErrorKind::Unknown);
}

TEST(DomainError, CaughtAsStdException) {
    try {
        throw DomainError::rateLimited(30);
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "操作过于频繁，请 30 秒后再试");
    }
}

}  // namespace
}  // namespace qiv
