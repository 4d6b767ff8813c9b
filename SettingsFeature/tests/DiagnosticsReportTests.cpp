#include "CoreKit/Unicode.h"
#include "DomainKit/DomainError.h"
#include "SettingsFeature/About/DiagnosticsErrorCode.h"
#include "SettingsFeature/About/DiagnosticsReport.h"
#include "SettingsFeature/About/DiagnosticsSnapshot.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qiv {
namespace {

TEST(DiagnosticsErrorCode, MessagesBackToCodes) {
    const struct {
        std::string message;
        std::string code;
    } cases[] = {
        {" 连接超时，请稍后重试\n", "connect_timeout"},
        {"VPN 启动失败：握手被拒绝", "vpn_configuration_failed"},
        {"VPN 启动失败，请稍后重试", "vpn_configuration_failed"},
        {"节点暂时连不上：超时", "tunnel_connect_failed"},
        {"节点暂时连不上，请稍后重试", "tunnel_connect_failed"},
        {"连接已断开：网络切换", "disconnect_other"},
        {"节点暂时连不上，已为你断开", "disconnect_node_unreachable"},
        {"服务器已下线，已为你断开", "disconnect_node_retired"},
        {"连接已失效，请重新连接", "disconnect_connection_invalid"},
        {"暂无可用节点，请稍后重试", "3303"},
        {"该账号已绑定邮箱", "3008"},
        {"操作过于频繁，请稍后再试", "rate_limited"},
        {"操作过于频繁，请 5 秒后再试", "unlisted"},
        {"网络连接失败，请检查网络后重试。", "unlisted"},
        {"暂时无法读取本机设备身份，请稍后重试", "device_identity_unavailable"},
        {"", "unlisted"},
        {"这不是一条已知的消息", "unlisted"},
    };
    for (const auto& c : cases) EXPECT_EQ(DiagnosticsErrorCode::code(c.message), c.code) << c.message;

    // Derived from the domain's own messages: each one, and its desktop wording, finds its code.
    for (const DomainError& error : {DomainError::deviceIdentityUnavailable(), DomainError::sessionExpired(),
                                     DomainError::pinnedNodeUnreachable(), DomainError::unknown("")}) {
        EXPECT_EQ(DiagnosticsErrorCode::code(error.userMessage()), error.code()) << error.userMessage();
    }
    EXPECT_EQ(DiagnosticsErrorCode::code(DomainError::unknown("磁盘已满").userMessage()), "unknown");
}

TEST(DiagnosticsReport, SortedMembersOnePerLineAndNothingElse) {
    const DiagnosticsSnapshot bare{"idle", std::nullopt, std::nullopt};
    EXPECT_EQ(DiagnosticsReport::text("1.4.0", "0120", "Debian 12", bare, 2500),
              "{\n"
              "  \"build\": \"0120\",\n"
              "  \"os_version\": \"Debian 12\",\n"
              "  \"platform\": \"macos\",\n"
              "  \"version\": \"1.4.0\",\n"
              "  \"vpn_state\": \"idle\"\n"
              "}");
    EXPECT_EQ(DiagnosticsReport::text("1.4.0", "120", "6.1", DiagnosticsSnapshot{"idle", std::nullopt, ""}, 2500),
              DiagnosticsReport::text("1.4.0", "120", "6.1", DiagnosticsSnapshot{"idle", std::nullopt, std::nullopt},
                                      2500))
        << "an empty error code is left out";

    const auto full = DiagnosticsSnapshot::make("connecting", false, "VPN 启动失败：/etc/xray 打不开");
    const std::string text = DiagnosticsReport::text("1.4.0", "120", "Debian 12/bookworm", full, 2500);
    const auto parsed = nlohmann::json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"build", "last_error_code", "os_version", "platform", "version",
                                              "vpn_authorized", "vpn_state"}));
    EXPECT_EQ(parsed["vpn_authorized"], false);
    EXPECT_EQ(parsed["build"], "120") << "a numeric build stays a string";
    EXPECT_EQ(parsed["last_error_code"], "vpn_configuration_failed");
    EXPECT_NE(text.find("Debian 12/bookworm"), std::string::npos) << "slashes unescaped";
    EXPECT_EQ(text.find("xray"), std::string::npos) << "the message itself never enters";
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

TEST(DiagnosticsReport, CapAndUnwritableText) {
    const DiagnosticsSnapshot snapshot{"connected", true, "network"};
    const std::string whole = DiagnosticsReport::text("版本一", "1", "系统", snapshot, 2500);
    const std::size_t scalars = unicode::scalarCount(whole);
    for (const std::size_t cap : {scalars, scalars - 1, std::size_t{40}, std::size_t{1}, std::size_t{0}}) {
        const std::string cut = DiagnosticsReport::text("版本一", "1", "系统", snapshot, cap);
        EXPECT_LE(unicode::scalarCount(cut), cap);
        EXPECT_TRUE(whole.starts_with(cut)) << cap;
        EXPECT_TRUE(unicode::isValidUtf8(cut)) << cap;
    }
    EXPECT_EQ(DiagnosticsReport::text("版本一", "1", "系统", snapshot, scalars), whole);
    EXPECT_EQ(DiagnosticsReport::text("1.0\xC3", "1", "6.1", snapshot, 2500), "{}");
}

}  // namespace
}  // namespace qiv
