// Arbitrary bytes as a server's reply to an upload: interim heads, the head,
// a body framed by length, chunks or the connection's end, and trailers. The
// first byte says where the bytes are cut into two reads. Whatever comes, the
// reader ends in a state, keeps no more body than its limit and reads the
// same however the bytes are cut.

#include "VPNSystem/SpeedTest/SpeedtestUploadReplyReader.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::int64_t uploadReplyFuzzLimit = 1024;

struct UploadReplyFuzzOutcome {
    qiv::SpeedtestUploadReplyReader::State state;
    int status;
    std::int64_t received;
    bool overflowed;
    QByteArray body;
};

UploadReplyFuzzOutcome uploadReplyFuzzRead(QByteArrayView first, QByteArrayView second, bool closes) {
    qiv::SpeedtestUploadReplyReader reader(uploadReplyFuzzLimit);
    (void)reader.feed(first);
    (void)reader.feed(second);
    if (closes) (void)reader.close();
    if (reader.body().size() > uploadReplyFuzzLimit) __builtin_trap();
    if (reader.received() > uploadReplyFuzzLimit + 1 || reader.received() < 0) __builtin_trap();
    if (reader.overflowed() != (reader.received() == uploadReplyFuzzLimit + 1)) __builtin_trap();
    return {reader.state(), reader.status(), reader.received(), reader.overflowed(), reader.body()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool closes = (data[0] & 0x80) != 0;
    const QByteArrayView wire(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype cut = wire.isEmpty() ? 0 : (data[0] & 0x7f) % (wire.size() + 1);
    const UploadReplyFuzzOutcome whole = uploadReplyFuzzRead(wire, {}, closes);
    const UploadReplyFuzzOutcome cutUp = uploadReplyFuzzRead(wire.first(cut), wire.sliced(cut), closes);
    if (whole.state != cutUp.state || whole.status != cutUp.status || whole.received != cutUp.received ||
        whole.overflowed != cutUp.overflowed || whole.body != cutUp.body)
        __builtin_trap();
    return 0;
}
