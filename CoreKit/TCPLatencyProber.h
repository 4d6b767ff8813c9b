#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qiv {

struct TCPProbeEndpoint {
    std::string id;  // the caller's key (a node id); returned unchanged
    std::string host;
    int port = 0;
    bool operator==(const TCPProbeEndpoint&) const = default;
};

struct TCPProbeResult {
    std::string id;
    std::int64_t rttMs = 0;
    bool operator==(const TCPProbeResult&) const = default;
};

// Measures how long a plain TCP connection to each endpoint takes (name lookup
// and handshake), closing it the moment it is ready; nothing is sent. Attempts
// run on the calling thread's event loop, at most `maxConcurrency` at once.
class TCPLatencyProber {
public:
    static constexpr double defaultTimeout = 1.5;
    static constexpr int defaultMaxConcurrency = 8;

    // The timeout is raised to at least 0.05 s (NaN counts as that), the
    // concurrency to at least 1. `clock` times attempts, `sleeper` ends them.
    TCPLatencyProber(const Clock& clock, Sleeper& sleeper, double timeout = defaultTimeout,
                     int maxConcurrency = defaultMaxConcurrency);

    double timeout() const { return timeout_; }
    int maxConcurrency() const { return maxConcurrency_; }

    // The endpoints that answered, fastest first (equal times by id). Never
    // fails; cancelling `token` ends every attempt and gives what was measured so far.
    QCoro::Task<std::vector<TCPProbeResult>> measure(std::vector<TCPProbeEndpoint> endpoints,
                                                     CancelToken token = {}) const;

    // Seconds to whole milliseconds, halves away from zero, never negative.
    static std::int64_t roundedMilliseconds(double seconds);
    // Fastest first, equal times by id.
    static void sortResults(std::vector<TCPProbeResult>& results);

private:
    QCoro::Task<std::optional<TCPProbeResult>> measureOne(TCPProbeEndpoint endpoint, CancelToken token) const;

    const Clock& clock_;
    Sleeper& sleeper_;
    double timeout_;
    int maxConcurrency_;
};

}  // namespace qiv
