#include "VPNSystem/SpeedTest/SpeedtestUploadReplyReader.h"

#include <QtCore/QList>

#include <algorithm>
#include <optional>

namespace qiv {
namespace {

bool replyReaderIsBlank(char c) {
    return c == ' ' || c == '\t';
}

int replyReaderHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits only, within 63 bits.
std::optional<std::int64_t> replyReaderDecimal(const QByteArray& text) {
    if (text.isEmpty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (value > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

SpeedtestUploadReplyReader::State SpeedtestUploadReplyReader::feed(QByteArrayView data) {
    if (!data.isEmpty()) answered_ = true;
    if (state_ != State::NeedMore) {
        if (!data.isEmpty()) leftover_ = true;
        return state_;
    }
    if (offset_ > 0) {
        buffer_.remove(0, offset_);
        offset_ = 0;
    }
    buffer_.append(data);
    state_ = step();
    if (state_ != State::NeedMore) {
        if (offset_ < buffer_.size()) leftover_ = true;
        buffer_.clear();
        offset_ = 0;
    }
    return state_;
}

SpeedtestUploadReplyReader::State SpeedtestUploadReplyReader::close() {
    if (state_ != State::NeedMore) return state_;
    if (phase_ == Phase::UntilClose) {
        phase_ = Phase::Finished;
        state_ = State::Done;
    } else if (answered_) {
        state_ = State::Malformed;
    }
    buffer_.clear();
    offset_ = 0;
    return state_;
}

bool SpeedtestUploadReplyReader::spent() const {
    return state_ != State::Done || closes_ || overflowed_ || leftover_;
}

SpeedtestUploadReplyReader::State SpeedtestUploadReplyReader::step() {
    for (;;) {
        if (overflowed_) return State::Done;
        switch (phase_) {
            case Phase::Head: {
                const State read = readHead();
                if (read != State::Done) return read;
                break;
            }
            case Phase::Length:
            case Phase::ChunkData: {
                const qsizetype count = static_cast<qsizetype>(std::min<std::int64_t>(remaining_, pending().size()));
                take(count);
                if (overflowed_) return State::Done;
                remaining_ -= count;
                if (remaining_ > 0) return State::NeedMore;
                phase_ = phase_ == Phase::Length ? Phase::Finished : Phase::ChunkDataEnd;
                break;
            }
            case Phase::UntilClose: take(pending().size()); return overflowed_ ? State::Done : State::NeedMore;
            case Phase::ChunkSize: {
                const State read = readChunkSize();
                if (read != State::Done) return read;
                break;
            }
            case Phase::ChunkDataEnd:
                if (pending().size() < 2) return State::NeedMore;
                if (!pending().startsWith("\r\n")) return State::Malformed;
                offset_ += 2;
                phase_ = Phase::ChunkSize;
                break;
            case Phase::Trailer: {
                const State read = readTrailer();
                if (read != State::Done) return read;
                break;
            }
            case Phase::Finished: return State::Done;
        }
    }
}

// Done here means "the head was taken, go on".
SpeedtestUploadReplyReader::State SpeedtestUploadReplyReader::readHead() {
    const QByteArrayView rest = pending();
    const qsizetype end = rest.indexOf(QByteArrayView("\r\n\r\n"));
    if (end < 0) return rest.size() > headLimit ? State::Malformed : State::NeedMore;
    if (end > headLimit || !parseHead(rest.first(end))) return State::Malformed;
    offset_ += end + 4;
    // Informational answers (100 Continue) come before the real one; a
    // switch of protocols is no answer to an upload.
    if (status_ >= 100 && status_ < 200) {
        const bool refused = status_ == 101 || ++interim_ > interimLimit;
        status_ = 0;
        return refused ? State::Malformed : State::Done;
    }
    if (phase_ == Phase::Length && remaining_ == 0) phase_ = Phase::Finished;
    return State::Done;
}

// Sets the status, the framing (the phase after the head) and whether the
// connection closes; the phase stays Head for an interim head.
bool SpeedtestUploadReplyReader::parseHead(QByteArrayView head) {
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3) return false;
    const auto status = replyReaderDecimal(parts[1]);
    if (!status || *status < 100) return false;
    if (*status < 200) {
        status_ = static_cast<int>(*status);
        return true;
    }
    bool closes = parts[0] == "HTTP/1.0";
    bool chunked = false;
    std::optional<std::int64_t> announced;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return false;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const auto size = replyReaderDecimal(value);
            if (!size || (announced && *announced != *size)) return false;
            announced = size;
        } else if (name == "transfer-encoding") {
            if (value.toLower() != "chunked") return false;
            chunked = true;
        } else if (name == "connection") {
            const QByteArray token = value.toLower();
            if (token == "close") closes = true;
            if (token == "keep-alive") closes = false;
        }
    }
    if (chunked && announced) return false;
    if (*status == 204 || *status == 304) {
        phase_ = Phase::Finished;
    } else if (chunked) {
        phase_ = Phase::ChunkSize;
    } else if (announced) {
        phase_ = Phase::Length;
        remaining_ = *announced;
    } else {
        phase_ = Phase::UntilClose;
        closes = true;
    }
    status_ = static_cast<int>(*status);
    closes_ = closes;
    return true;
}

SpeedtestUploadReplyReader::State SpeedtestUploadReplyReader::readChunkSize() {
    const QByteArrayView rest = pending();
    const qsizetype end = rest.indexOf(QByteArrayView("\r\n"));
    if (end < 0) return rest.size() > headLimit ? State::Malformed : State::NeedMore;
    if (end > headLimit) return State::Malformed;
    const QByteArrayView line = rest.first(end);
    qsizetype at = 0;
    while (at < line.size() && replyReaderIsBlank(line[at])) ++at;
    const qsizetype digits = at;
    std::uint64_t size = 0;
    bool huge = false;
    for (; at < line.size(); ++at) {
        const int digit = replyReaderHexDigit(line[at]);
        if (digit < 0) break;
        if (size > (UINT64_MAX >> 4)) huge = true;
        size = (size << 4) | static_cast<std::uint64_t>(digit);
    }
    if (at == digits) return State::Malformed;
    while (at < line.size() && replyReaderIsBlank(line[at])) ++at;
    if (at < line.size() && line[at] != ';') return State::Malformed;
    offset_ += end + 2;
    if (size == 0 && !huge) {
        phase_ = Phase::Trailer;
        return State::Done;
    }
    // Against what is left of the limit: a sum could overflow.
    const auto room = static_cast<std::uint64_t>(limit_ - received_);
    if (huge || size > room) {
        received_ = limit_ + 1;
        overflowed_ = true;
        return State::Done;
    }
    remaining_ = static_cast<std::int64_t>(size);
    phase_ = Phase::ChunkData;
    return State::Done;
}

// Trailer fields up to the blank line, bounded like a head.
SpeedtestUploadReplyReader::State SpeedtestUploadReplyReader::readTrailer() {
    for (;;) {
        const QByteArrayView rest = pending();
        const qsizetype end = rest.indexOf(QByteArrayView("\r\n"));
        if (end < 0) return trailerRead_ + rest.size() > headLimit ? State::Malformed : State::NeedMore;
        trailerRead_ += end + 2;
        if (trailerRead_ > headLimit + 2) return State::Malformed;
        offset_ += end + 2;
        if (end == 0) {
            phase_ = Phase::Finished;
            return State::Done;
        }
    }
}

void SpeedtestUploadReplyReader::take(qsizetype count) {
    const std::int64_t room = limit_ - received_;
    if (count > room) {
        body_.append(pending().first(static_cast<qsizetype>(std::max<std::int64_t>(room, 0))));
        received_ = limit_ + 1;
        overflowed_ = true;
        return;
    }
    body_.append(pending().first(count));
    received_ += count;
    offset_ += count;
}

}  // namespace qiv
