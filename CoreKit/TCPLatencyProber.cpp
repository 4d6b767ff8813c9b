#include "CoreKit/TCPLatencyProber.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/WhenAll.h"

#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <cmath>

namespace qiv {

TCPLatencyProber::TCPLatencyProber(const Clock& clock, Sleeper& sleeper, double timeout, int maxConcurrency)
    : clock_(clock),
      sleeper_(sleeper),
      timeout_(std::isnan(timeout) ? 0.05 : std::max(timeout, 0.05)),
      maxConcurrency_(std::max(maxConcurrency, 1)) {}

std::int64_t TCPLatencyProber::roundedMilliseconds(double seconds) {
    const double ms = std::round(seconds * 1000.0);  // std::round rounds halves away from zero
    return ms > 0 ? static_cast<std::int64_t>(ms) : 0;
}

void TCPLatencyProber::sortResults(std::vector<TCPProbeResult>& results) {
    std::stable_sort(results.begin(), results.end(), [](const TCPProbeResult& a, const TCPProbeResult& b) {
        if (a.rttMs != b.rttMs) return a.rttMs < b.rttMs;
        return a.id < b.id;
    });
}

QCoro::Task<std::vector<TCPProbeResult>> TCPLatencyProber::measure(std::vector<TCPProbeEndpoint> endpoints,
                                                                   CancelToken token) const {
    std::vector<TCPProbeEndpoint> unique;
    for (auto& endpoint : endpoints) {
        if (std::find(unique.begin(), unique.end(), endpoint) == unique.end()) unique.push_back(std::move(endpoint));
    }
    std::stable_sort(unique.begin(), unique.end(), [](const TCPProbeEndpoint& a, const TCPProbeEndpoint& b) {
        if (a.id != b.id) return a.id < b.id;
        return a.host < b.host;
    });
    if (unique.empty()) co_return std::vector<TCPProbeResult>{};

    auto outcomes = co_await mapBounded<TCPProbeEndpoint, std::optional<TCPProbeResult>>(
        std::move(unique), static_cast<std::size_t>(maxConcurrency_),
        [this, token](const TCPProbeEndpoint& endpoint) { return measureOne(endpoint, token); });

    std::vector<TCPProbeResult> results;
    for (auto& outcome : outcomes) {
        if (outcome) results.push_back(std::move(*outcome));
    }
    sortResults(results);
    co_return results;
}

QCoro::Task<std::optional<TCPProbeResult>> TCPLatencyProber::measureOne(TCPProbeEndpoint endpoint,
                                                                        CancelToken token) const {
    const QString host = QString::fromStdString(endpoint.host).trimmed();
    if (host.isEmpty()) co_return std::nullopt;
    if (endpoint.port < 1 || endpoint.port > 65535) co_return std::nullopt;
    if (token.isCancelled()) co_return std::nullopt;

    // The first of: connected, failed, the time limit, cancellation. The socket
    // is deleted later, never inside one of its own signals.
    OneShot<std::optional<double>> decided(std::nullopt);
    auto* socket = new QTcpSocket;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const Nanoseconds start = clock_.uptime();
    QObject::connect(socket, &QTcpSocket::connected, [this, decided, start] {
        decided.resolve(std::chrono::duration<double>(clock_.uptime() - start).count());
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, [decided] { decided.resolve(std::nullopt); });

    socket->connectToHost(host, static_cast<quint16>(endpoint.port));
    const std::optional<double> seconds =
        co_await withDeadline(sleeper_, durationFromSeconds(timeout_), decided, std::optional<double>(), token);
    socket->disconnect();
    socket->abort();
    socket->deleteLater();

    if (!seconds) co_return std::nullopt;
    co_return TCPProbeResult{std::move(endpoint.id), roundedMilliseconds(*seconds)};
}

}  // namespace qiv
