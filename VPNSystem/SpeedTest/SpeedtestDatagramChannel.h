#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Types.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <string>

namespace qiv {

// One UDP exchange with a speed-test server's echo service: datagrams out one
// at a time, every datagram received as a stream. Main thread. One task reads
// `datagrams()` while another sends.
class SpeedtestDatagramChannel {
public:
    virtual ~SpeedtestDatagramChannel() = default;

    // Returns once the system has taken the datagram; throws when it refused it.
    virtual QCoro::Task<void> send(Bytes datagram) = 0;
    // Every non-empty datagram received, in arrival order. Ends when the
    // channel closes or a receive fails (sending still goes on then); what
    // arrived before the end is still read first.
    virtual AsyncStream<Bytes> datagrams() const = 0;
    // Ends the exchange and the stream; a second call changes nothing.
    virtual void close() = 0;
};

// Opens datagram channels. The owner of a channel closes it, also after a failure.
class SpeedtestDatagramOpening {
public:
    virtual ~SpeedtestDatagramOpening() = default;

    // A channel that is already receiving. Throws SpeedtestExecutionError when
    // the port is no port, the host cannot be reached or does not become
    // ready within the opener's limit, and also when `token` is cancelled
    // while it waits: a loss test whose open was cancelled has no result.
    virtual QCoro::Task<std::shared_ptr<SpeedtestDatagramChannel>> open(std::string host, std::int64_t port,
                                                                       CancelToken token = {}) = 0;
};

}  // namespace qiv
