#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <algorithm>
#include <cstdint>

namespace qiv {

// Reads the reply to one upload request as its bytes arrive: interim heads
// (100 Continue) and then the real head, and the body framed by
// Content-Length, chunks or the end of the connection. No socket and no
// clock: bytes in, a state out.
//
// Every part a server controls is bounded: a head, one chunk-size line and the
// trailer each by `headLimit`, interim heads by `interimLimit`, the body by
// the caller's limit (the first byte over it ends the read, overflowed).
// Nothing it reads is kept beyond those bounds.
class SpeedtestUploadReplyReader {
public:
    enum class State { NeedMore, Done, Malformed };

    static constexpr qsizetype headLimit = 16 * 1024;
    static constexpr int interimLimit = 4;

    explicit SpeedtestUploadReplyReader(std::int64_t bodyLimit)
        : limit_(std::clamp<std::int64_t>(bodyLimit, 0, INT64_MAX - 1)) {}

    // Takes the next bytes of the connection. Once Done or Malformed, further
    // bytes change nothing and are kept only as leftovers (no more than
    // `headLimit` of them are held).
    State feed(QByteArrayView data);
    // The connection ended: Done for a body that runs to the end, Malformed
    // for a reply cut short; NeedMore (unchanged) when nothing of it came.
    State close();

    State state() const { return state_; }
    // The final status once its head is read; 0 before.
    int status() const { return status_; }
    // Body bytes received, or the limit plus one once over it.
    std::int64_t received() const { return received_; }
    bool overflowed() const { return overflowed_; }
    // The body, at most the limit.
    const QByteArray& body() const { return body_; }
    // Whether any byte came.
    bool answered() const { return answered_; }
    // Whether the final head has been read.
    bool headRead() const { return phase_ != Phase::Head; }
    // The connection cannot carry another request: the reply said so, ends
    // with the connection, overflowed, or more came after it.
    bool spent() const;

private:
    enum class Phase { Head, Length, UntilClose, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Finished };

    State step();
    State readHead();
    bool parseHead(QByteArrayView head);
    State readChunkSize();
    State readTrailer();
    // Moves up to `count` pending bytes into the body.
    void take(qsizetype count);
    QByteArrayView pending() const { return QByteArrayView(buffer_).sliced(offset_); }

    std::int64_t limit_;
    State state_ = State::NeedMore;
    Phase phase_ = Phase::Head;
    QByteArray buffer_;
    qsizetype offset_ = 0;
    int interim_ = 0;
    int status_ = 0;
    bool closes_ = false;
    bool answered_ = false;
    bool overflowed_ = false;
    bool leftover_ = false;
    std::int64_t remaining_ = 0;  // of the announced length, or of the current chunk
    qsizetype trailerRead_ = 0;
    std::int64_t received_ = 0;
    QByteArray body_;
};

}  // namespace qiv
