#pragma once

#include "CoreKit/Types.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelVPNConfiguration.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Runtime/TunnelStatus.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <QtCore/QCborMap>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qiv {

// One request of the management socket, as the application sends it and the
// program reads it. Each kind names its operation and carries its fields;
// its Reply is what the result map holds, written by encodeReply and read
// by decodeReply (which throws TunnelWireError).
struct TunnelManagementRequest {
    // The user's configurations, in the program's order.
    struct LoadAll {
        static constexpr const char* op = TunnelProtocol::Op::loadAll;
        using Reply = std::vector<TunnelVPNConfiguration>;
        static QCborMap encodeReply(const Reply& reply);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const LoadAll&) const = default;
    };
    // Creates (no identifier) or replaces one; the reply is the configuration as saved.
    struct Save {
        static constexpr const char* op = TunnelProtocol::Op::save;
        TunnelVPNConfiguration configuration;
        using Reply = TunnelVPNConfiguration;
        static QCborMap encodeReply(const Reply& reply);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Save&) const = default;
    };
    // Whether something was removed.
    struct Remove {
        static constexpr const char* op = TunnelProtocol::Op::remove;
        std::string identifier;
        using Reply = bool;
        static QCborMap encodeReply(const Reply& removed);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Remove&) const = default;
    };
    // The program's sequence of this start (positive).
    struct Start {
        static constexpr const char* op = TunnelProtocol::Op::start;
        std::string identifier;
        std::optional<TunnelStartOptions> options;
        using Reply = std::uint64_t;
        static QCborMap encodeReply(const Reply& startSequence);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Start&) const = default;
    };
    // Whether a tunnel of the user's was stopped.
    struct Stop {
        static constexpr const char* op = TunnelProtocol::Op::stop;
        std::optional<std::string> identifier;
        std::optional<std::uint64_t> startSequence;
        using Reply = bool;
        static QCborMap encodeReply(const Reply& stopped);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Stop&) const = default;
    };
    struct Status {
        static constexpr const char* op = TunnelProtocol::Op::status;
        std::string identifier;
        using Reply = TunnelStatus;
        static QCborMap encodeReply(const Reply& status);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Status&) const = default;
    };
    // The running tunnel's answer, when it gave one.
    struct Message {
        static constexpr const char* op = TunnelProtocol::Op::message;
        std::string identifier;
        Bytes data;
        using Reply = std::optional<Bytes>;
        static QCborMap encodeReply(const Reply& reply);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Message&) const = default;
    };
    struct LastDisconnectError {
        static constexpr const char* op = TunnelProtocol::Op::lastDisconnectError;
        std::string identifier;
        using Reply = std::optional<TunnelSystemError>;
        static QCborMap encodeReply(const Reply& error);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const LastDisconnectError&) const = default;
    };
    // Status events of the user's configurations follow on this connection.
    struct Subscribe {
        static constexpr const char* op = TunnelProtocol::Op::subscribe;
        struct Reply {
            bool operator==(const Reply&) const = default;
        };
        static QCborMap encodeReply(const Reply& reply);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Subscribe&) const = default;
    };

    std::variant<LoadAll, Save, Remove, Start, Stop, Status, Message, LastDisconnectError, Subscribe> value;

    bool operator==(const TunnelManagementRequest&) const = default;

    // {"id": id, "op": ..., fields}
    QCborMap toCbor(std::int64_t id) const;
    // The request a message with a valid header names. Throws
    // TunnelRequestError (invalidRequest) for an unknown operation or a field
    // that is missing, of the wrong type or out of range.
    static TunnelManagementRequest fromCbor(const QCborMap& message);
};

}  // namespace qiv
