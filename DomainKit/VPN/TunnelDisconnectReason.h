#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace qiv {

// Why the tunnel ended a connection the application did not end itself.
class TunnelDisconnectReason {
public:
    enum class Kind {
        ConnectionInvalid,  // the credential is no longer accepted
        NodeRetired,        // the node is being withdrawn
        NodeUnreachable,    // the node stayed unreachable
        Other,              // anything else, with the tunnel's own text
    };

    static TunnelDisconnectReason connectionInvalid() { return TunnelDisconnectReason(Kind::ConnectionInvalid, {}); }
    static TunnelDisconnectReason nodeRetired() { return TunnelDisconnectReason(Kind::NodeRetired, {}); }
    static TunnelDisconnectReason nodeUnreachable() { return TunnelDisconnectReason(Kind::NodeUnreachable, {}); }
    static TunnelDisconnectReason other(std::string text) {
        return TunnelDisconnectReason(Kind::Other, std::move(text));
    }

    // The title and body of the prompt shown when the connection went invalid.
    static constexpr std::string_view connectionInvalidTitle = "连接已失效";
    static constexpr std::string_view connectionInvalidBody = "当前连接无法访问网络，已为你断开。请重新连接。";

    Kind kind() const { return kind_; }
    // The short notice shown to the user for this reason.
    std::string noticeMessage() const;
    // Other's text; empty for the other cases.
    const std::string& text() const { return text_; }

    bool operator==(const TunnelDisconnectReason&) const = default;

private:
    TunnelDisconnectReason(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace qiv
