#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/SpeedTest/SpeedtestServer.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace qiv {

// Times one probe of a server's ping address. Called for several servers at
// once.
class SpeedtestPinging {
public:
    virtual ~SpeedtestPinging() = default;

    // The round trip in seconds; none when the server did not answer as
    // expected within the pinger's own time limit. Never throws.
    virtual QCoro::Task<std::optional<double>> ping(SpeedtestServer server, CancelToken token = {}) = 0;
};

}  // namespace qiv
