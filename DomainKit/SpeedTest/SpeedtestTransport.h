#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/SpeedTest/SpeedtestSamples.h"
#include "DomainKit/SpeedTest/SpeedtestServer.h"
#include "DomainKit/SpeedTest/SpeedtestTransferStream.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

namespace qiv {

// How a speed test reaches a server: the UDP loss test and the two HTTP
// transfers. Called from the run's task, off the main thread.
class SpeedtestTransport {
public:
    virtual ~SpeedtestTransport() = default;

    // Sends `packets` UDP packets to the server's echo service. None when the
    // test cannot run for this server (no echo endpoint or key, unusable
    // credentials, a count or port out of range, no channel). Throws only
    // CancelledError.
    virtual QCoro::Task<std::optional<SpeedtestLossSample>> measureLoss(SpeedtestServer server, std::int64_t packets,
                                                                        CancelToken token = {}) = 0;

    // Starts a transfer and gives its samples at once: elapsed time from the
    // start of this transfer, bytes counted cumulatively. The stream finishes
    // when `duration` seconds have passed or `maxBytes` are used up, and fails
    // when the transfer fails. Cancelling `token` or the stream stops it.
    virtual SpeedtestTransferStream download(const SpeedtestServer& server, double duration, std::int64_t maxBytes,
                                             CancelToken token = {}) = 0;
    virtual SpeedtestTransferStream upload(const SpeedtestServer& server, double duration, std::int64_t maxBytes,
                                           CancelToken token = {}) = 0;
};

}  // namespace qiv
