#pragma once

#include "QivTunnel/Protocol/TunnelFrameError.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QCborMap>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qiv {

// One message on the tunnel program's sockets: a 4-byte big-endian length,
// then that many bytes holding exactly one CBOR map. CBOR keeps text and
// byte strings apart, which the start options and payloads need.
namespace TunnelFrame {

inline constexpr std::size_t headerBytes = 4;
// Room for a whole configuration payload (at most 1 MiB) in the start
// options, and for a payload a little over its own limit to get its refusal.
inline constexpr std::size_t defaultMaxBytes = 2 * 1024 * 1024;
// More maps and arrays inside each other than this (the message counts) is malformed.
inline constexpr int maxDepth = 32;
// How long one frame may take to arrive once its first byte is here.
inline constexpr std::chrono::seconds defaultFrameTime{10};

// Throws TunnelFrameError (Oversized) when the encoded map exceeds `maxBytes`.
QByteArray encode(const QCborMap& message, std::size_t maxBytes = defaultMaxBytes);

}  // namespace TunnelFrame

// Cuts a byte stream into messages. The length is checked before the body is
// buffered, so an oversized frame costs no memory; errors are final.
class TunnelFrameReader {
public:
    explicit TunnelFrameReader(std::size_t maxBytes = TunnelFrame::defaultMaxBytes);

    void append(QByteArrayView data);
    // The next whole message, or nothing while the next frame is incomplete.
    // Throws TunnelFrameError (Oversized, Malformed); after a throw the reader
    // stays failed and throws the same again.
    std::optional<QCborMap> next();
    // Some bytes of an unfinished frame are waiting.
    bool inFrame() const { return !buffer_.isEmpty(); }
    // The stream has ended: throws Truncated when it ended inside a frame.
    void finish() const;

private:
    std::size_t maxBytes_;
    QByteArray buffer_;
    std::optional<TunnelFrameError> failure_;
};

}  // namespace qiv
