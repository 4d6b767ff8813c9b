#include "DomainKit/SpeedTest/SpeedtestServerSelector.h"

#include "CoreKit/Async/WhenAll.h"

#include <algorithm>
#include <cmath>

namespace qiv {
namespace {

// A ping that throws for all its promise only loses its candidate.
QCoro::Task<std::optional<double>> pingSpeedtestServerQuietly(std::shared_ptr<SpeedtestPinging> pinger,
                                                              SpeedtestServer server, CancelToken token) {
    try {
        co_return co_await pinger->ping(std::move(server), std::move(token));
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace

QCoro::Task<std::optional<SpeedtestServer>> SpeedtestServerSelector::select(std::vector<SpeedtestServer> servers,
                                                                            CancelToken token) const {
    token.throwIfCancelled();
    servers.resize(std::min(servers.size(), maxCandidates));
    if (servers.empty()) co_return std::nullopt;

    // Tasks start when called: all the pings are out before the first is awaited.
    std::vector<QCoro::Task<std::optional<double>>> pings;
    pings.reserve(servers.size());
    for (const SpeedtestServer& server : servers) pings.push_back(pingSpeedtestServerQuietly(pinger_, server, token));
    const std::vector<std::optional<double>> times = co_await whenAll(std::move(pings));
    token.throwIfCancelled();

    std::optional<std::size_t> best;
    for (std::size_t index = 0; index < servers.size(); ++index) {
        // A reading that is no time at all counts as no answer.
        if (!times[index] || !std::isfinite(*times[index])) continue;
        const bool better = !best || *times[index] < *times[*best] ||
                            (*times[index] == *times[*best] && servers[index].id < servers[*best].id);
        if (better) best = index;
    }
    if (!best) co_return std::nullopt;
    co_return std::move(servers[*best]);
}

}  // namespace qiv
