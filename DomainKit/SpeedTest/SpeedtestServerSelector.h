#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/SpeedTest/SpeedtestPinging.h"
#include "DomainKit/SpeedTest/SpeedtestServer.h"

#include <QCoro/QCoroTask>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace qiv {

// Chooses the server of a test: pings the head of the backend's list side by
// side and takes the quickest. Holds no state of its own; copies share the
// pinger.
class SpeedtestServerSelector {
public:
    // Servers pinged, counted from the head of the list.
    static constexpr std::size_t maxCandidates = 3;

    explicit SpeedtestServerSelector(std::shared_ptr<SpeedtestPinging> pinger) : pinger_(std::move(pinger)) {}

    const std::shared_ptr<SpeedtestPinging>& pinger() const { return pinger_; }

    // The candidate with the shortest round trip, an equal time going to the
    // smaller id whatever the list order; none when the list is empty or no
    // candidate answered. Waits for every ping. Throws only CancelledError:
    // at once when `token` already is cancelled, otherwise once every ping has
    // ended.
    QCoro::Task<std::optional<SpeedtestServer>> select(std::vector<SpeedtestServer> servers,
                                                       CancelToken token = {}) const;

private:
    std::shared_ptr<SpeedtestPinging> pinger_;
};

}  // namespace qiv
