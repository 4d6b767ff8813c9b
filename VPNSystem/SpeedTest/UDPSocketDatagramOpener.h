#pragma once

#include "CoreKit/Async/Clock.h"
#include "VPNSystem/SpeedTest/SpeedtestDatagramChannel.h"

namespace qiv {

// Datagram channels over a connected QUdpSocket: only the echo service's
// address reaches the reader. Main thread; the sleeper must outlive the opener.
class UDPSocketDatagramOpener final : public SpeedtestDatagramOpening {
public:
    UDPSocketDatagramOpener(Sleeper& sleeper, Nanoseconds readyTimeout)
        : sleeper_(sleeper), readyTimeout_(readyTimeout) {}

    QCoro::Task<std::shared_ptr<SpeedtestDatagramChannel>> open(std::string host, std::int64_t port,
                                                                CancelToken token = {}) override;

private:
    Sleeper& sleeper_;
    Nanoseconds readyTimeout_;
};

}  // namespace qiv
