#pragma once

#include <string>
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

    Kind kind() const { return kind_; }
    // Other's text; empty for the other cases.
    const std::string& text() const { return text_; }

    bool operator==(const TunnelDisconnectReason&) const = default;

private:
    TunnelDisconnectReason(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace qiv
