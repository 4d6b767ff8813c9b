#include "QivTunnel/Protocol/TunnelFrame.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborStreamReader>
#include <QtCore/QCborValue>

#include <set>

namespace qiv {
namespace {

// Only plain data: no tags (dates, URLs and the like decode to other types),
// maps with unique text or integer keys, bounded nesting.
bool plain(const QCborValue& value, int depth) {
    if ((value.isMap() || value.isArray()) && depth >= TunnelFrame::maxDepth) return false;
    if (value.isMap()) {
        const QCborMap map = value.toMap();
        std::set<QString> texts;
        std::set<qint64> numbers;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QCborValue key = it.key();
            if (key.isString()) {
                if (!texts.insert(key.toString()).second) return false;
            } else if (key.isInteger()) {
                if (!numbers.insert(key.toInteger()).second) return false;
            } else {
                return false;
            }
            if (!plain(it.value(), depth + 1)) return false;
        }
        return true;
    }
    if (value.isArray()) {
        for (const QCborValue& element : value.toArray()) {
            if (!plain(element, depth + 1)) return false;
        }
        return true;
    }
    return value.isInteger() || value.isDouble() || value.isString() || value.isByteArray() || value.isBool() ||
           value.isNull();
}

std::uint32_t readLength(const QByteArray& buffer) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.constData());
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

QByteArray TunnelFrame::encode(const QCborMap& message, std::size_t maxBytes) {
    const QByteArray body = message.toCborValue().toCbor();
    if (static_cast<std::size_t>(body.size()) > maxBytes) {
        throw TunnelFrameError(TunnelFrameError::Kind::Oversized,
                               "frame of " + std::to_string(body.size()) + " bytes is over the limit");
    }
    const auto size = static_cast<std::uint32_t>(body.size());
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(headerBytes) + body.size());
    frame.append(static_cast<char>(size >> 24));
    frame.append(static_cast<char>(size >> 16));
    frame.append(static_cast<char>(size >> 8));
    frame.append(static_cast<char>(size));
    frame.append(body);
    return frame;
}

TunnelFrameReader::TunnelFrameReader(std::size_t maxBytes) : maxBytes_(maxBytes) {}

void TunnelFrameReader::append(QByteArrayView data) {
    if (!failure_) buffer_.append(data);
}

std::optional<QCborMap> TunnelFrameReader::next() {
    if (failure_) throw *failure_;
    if (static_cast<std::size_t>(buffer_.size()) < TunnelFrame::headerBytes) return std::nullopt;
    const std::uint32_t length = readLength(buffer_);
    try {
        if (length == 0) throw TunnelFrameError(TunnelFrameError::Kind::Malformed, "empty frame");
        if (length > maxBytes_) {
            throw TunnelFrameError(TunnelFrameError::Kind::Oversized,
                                   "frame of " + std::to_string(length) + " bytes is over the limit");
        }
        const auto total = static_cast<qsizetype>(TunnelFrame::headerBytes + length);
        if (buffer_.size() < total) return std::nullopt;
        const QByteArray body = buffer_.mid(static_cast<qsizetype>(TunnelFrame::headerBytes), length);
        buffer_.remove(0, total);
        QCborStreamReader stream(body);
        const QCborValue value = QCborValue::fromCbor(stream);
        if (stream.lastError() != QCborError::NoError) {
            throw TunnelFrameError(TunnelFrameError::Kind::Malformed, "not CBOR");
        }
        if (stream.currentOffset() != body.size()) {
            throw TunnelFrameError(TunnelFrameError::Kind::Malformed, "bytes after the message");
        }
        if (!value.isMap() || !plain(value, 0)) {
            throw TunnelFrameError(TunnelFrameError::Kind::Malformed, "not a plain CBOR map");
        }
        return value.toMap();
    } catch (const TunnelFrameError& error) {
        failure_ = error;
        buffer_.clear();
        throw;
    }
}

void TunnelFrameReader::finish() const {
    if (inFrame()) throw TunnelFrameError(TunnelFrameError::Kind::Truncated, "stream ended inside a frame");
}

}  // namespace qiv
