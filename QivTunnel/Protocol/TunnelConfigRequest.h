#pragma once

#include "CoreKit/Types.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"

#include <QtCore/QCborMap>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace qiv {

// One request of the configuration socket, as the application sends it and
// the program reads it. The handshake comes first on every connection. Each
// kind's Reply is what the result map holds, written by encodeReply and read
// by decodeReply (which throws TunnelWireError).
struct TunnelConfigRequest {
    // The program's version.
    struct Handshake {
        static constexpr const char* op = TunnelProtocol::Op::handshake;
        using Reply = std::string;
        static QCborMap encodeReply(const Reply& version);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Handshake&) const = default;
    };
    // Why the payload was refused; nothing when it was stored.
    struct Store {
        static constexpr const char* op = TunnelProtocol::Op::store;
        Bytes payload;
        using Reply = std::optional<std::string>;
        static QCborMap encodeReply(const Reply& refusal);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Store&) const = default;
    };
    // Whether the stored payload is gone.
    struct Clear {
        static constexpr const char* op = TunnelProtocol::Op::clear;
        using Reply = bool;
        static QCborMap encodeReply(const Reply& cleared);
        static Reply decodeReply(const QCborMap& result);
        bool operator==(const Clear&) const = default;
    };

    std::variant<Handshake, Store, Clear> value;

    bool operator==(const TunnelConfigRequest&) const = default;

    // {"id": id, "op": ..., fields}
    QCborMap toCbor(std::int64_t id) const;
    // The request a message with a valid header names. Throws
    // TunnelRequestError (invalidRequest) for an unknown operation or a
    // field that is missing or of the wrong type.
    static TunnelConfigRequest fromCbor(const QCborMap& message);
};

}  // namespace qiv
