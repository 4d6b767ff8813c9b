#pragma once

#include "VPNKit/Runtime/TunnelStatus.h"

#include <QtCore/QCborMap>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace qiv {

// The answer to the request with the same id: its result map, which the
// request's Reply reads, or the program's error.
struct TunnelReply {
    struct Failure {
        std::string code;  // TunnelProtocol::ErrorCode
        std::string message;

        bool operator==(const Failure&) const = default;
    };

    std::int64_t id = 0;
    std::variant<QCborMap, Failure> outcome;

    bool operator==(const TunnelReply&) const = default;
};

// A status change of one of the user's configurations, sent to every
// subscribed connection of that user.
struct TunnelStatusEvent {
    std::string identifier;
    TunnelStatus status;

    bool operator==(const TunnelStatusEvent&) const = default;
};

// Something the running tunnel of one of the user's configurations has to tell
// the user (a health verdict's notice), sent to every subscribed connection
// of that user; the application decides whether to show it.
struct TunnelNoticeEvent {
    std::string identifier;  // the configuration
    std::string notice;      // the notice's own identifier, the same for a repeat
    std::string title;
    std::string body;

    bool operator==(const TunnelNoticeEvent&) const = default;
};

// Why the program will not talk to this process; sent once before it closes
// the connection.
struct TunnelRefusal {
    std::string code;  // TunnelPeerGate's wire codes
    std::string message;

    bool operator==(const TunnelRefusal&) const = default;
};

// Everything the program sends on its sockets, each written and read once.
struct TunnelServerMessage {
    std::variant<TunnelReply, TunnelStatusEvent, TunnelNoticeEvent, TunnelRefusal> value;

    bool operator==(const TunnelServerMessage&) const = default;

    QCborMap toCbor() const;
    // Nothing for an event of a kind this side does not know. Throws
    // TunnelWireError for a message that is none of these.
    static std::optional<TunnelServerMessage> fromCbor(const QCborMap& message);
};

}  // namespace qiv
