#include "SettingsFeature/About/DiagnosticsErrorCode.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/TunnelDisconnectReason.h"

namespace qiv {
namespace {

std::string diagnosticsReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::map<std::string, std::string> diagnosticsBuildTable() {
    std::map<std::string, std::string> table;
    const DomainError errors[] = {
        DomainError::network(),
        DomainError::unauthenticated(),
        DomainError::sessionExpired(),
        DomainError::deviceRevoked(),
        DomainError::accountBanned(),
        DomainError::rateLimited(),
        DomainError::upgradeRequired(),
        DomainError::deviceIdentityUnavailable(),
        DomainError::sessionChanged(),
        DomainError::emailAlreadyBound(),
        DomainError::deviceAlreadyRegistered(),
        DomainError::emailRequiredForLogout(),
        DomainError::accountDeletionNotCompleted(),
        DomainError::accountDeletionUnconfirmed(),
        DomainError::accountDeletionPending(),
        DomainError::pinnedNodeUnavailable(),
        DomainError::noPinnedNode(),
        DomainError::pinnedNodeUnreachable(),
        DomainError::decoding(),
        DomainError::vpnPermissionDenied(),
        DomainError::vpnConfigurationFailed(""),
        DomainError::vpnConfigurationFailed(DomainError::connectTimeoutDetail),
        DomainError::tunnelConnectFailed(""),
        DomainError::unknown(""),
    };
    for (const DomainError& error : errors) {
        table[error.userMessage()] = error.code();
        // The login window and the VPN failures show the desktop's word.
        table[diagnosticsReplaceAll(error.userMessage(), "手机", "电脑")] = error.code();
    }
    table[DomainError::connectTimeoutDetail] = "connect_timeout";
    table["暂时无法读取本机设备身份，请稍后重试"] = DomainError::deviceIdentityUnavailable().code();
    table["节点暂时连不上，请稍后重试"] = DomainError::tunnelConnectFailed("").code();
    table["暂无可用节点，请稍后重试"] = "3303";
    table[TunnelDisconnectReason::connectionInvalid().noticeMessage()] = "disconnect_connection_invalid";
    table[TunnelDisconnectReason::nodeRetired().noticeMessage()] = "disconnect_node_retired";
    table[TunnelDisconnectReason::nodeUnreachable().noticeMessage()] = "disconnect_node_unreachable";
    return table;
}

}  // namespace

const std::map<std::string, std::string>& DiagnosticsErrorCode::table() {
    static const std::map<std::string, std::string> built = diagnosticsBuildTable();
    return built;
}

const std::vector<std::pair<std::string, std::string>>& DiagnosticsErrorCode::prefixes() {
    static const std::vector<std::pair<std::string, std::string>> built{
        {"VPN 启动失败：", DomainError::vpnConfigurationFailed("x").code()},
        {"节点暂时连不上：", DomainError::tunnelConnectFailed("x").code()},
        {"连接已断开：", "disconnect_other"},
    };
    return built;
}

std::string DiagnosticsErrorCode::code(std::string_view message) {
    const std::string trimmed = unicode::trimWhitespace(message);
    if (const auto found = table().find(trimmed); found != table().end()) return found->second;
    for (const auto& [prefix, code] : prefixes()) {
        if (trimmed.starts_with(prefix)) return code;
    }
    return unlisted;
}

}  // namespace qiv
