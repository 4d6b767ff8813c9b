#pragma once

// Scripted speed-test ports. Every wait is a sleep on the test's ManualClock,
// and every time they report is read off its monotonic clock.

#include "DomainKit/SpeedTest/SpeedtestPinging.h"
#include "DomainKit/SpeedTest/SpeedtestStopwatch.h"
#include "DomainKit/SpeedTest/SpeedtestTransport.h"
#include "TestSupport/ManualClock.h"

#include <QtCore/QUrl>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qiv::test {

using namespace std::chrono_literals;

inline SpeedtestServer speedtestServer(std::string id, bool offersLoss = true) {
    SpeedtestServer server;
    server.id = id;
    server.name = "服务器 " + id;
    server.region = "东京";
    server.countryCode = "JP";
    const QString base = QStringLiteral("https://%1.speed.example").arg(QString::fromStdString(id));
    server.downloadURL = QUrl(base + QStringLiteral("/down"));
    server.uploadURL = QUrl(base + QStringLiteral("/up"));
    server.pingURL = QUrl(base + QStringLiteral("/ping"));
    if (offersLoss) {
        server.udpEcho = SpeedtestUDPEcho{id + ".speed.example", 9000};
        server.udpKey = "key-" + id;
    }
    server.token = "token-" + id;
    return server;
}

// Answers each server after its scripted round trip (none: silent until the
// pinger's 3-second limit). A cancelled ping gives none, as the real one does.
class ScriptedSpeedtestPinger final : public SpeedtestPinging {
public:
    explicit ScriptedSpeedtestPinger(ManualClock& clock) : clock_(clock) {}

    std::map<std::string, std::optional<Nanoseconds>> roundTrips;
    std::vector<std::string> pinged;
    int active = 0;
    int mostAtOnce = 0;

    QCoro::Task<std::optional<double>> ping(SpeedtestServer server, CancelToken token) override {
        pinged.push_back(server.id);
        mostAtOnce = std::max(mostAtOnce, ++active);
        const std::optional<Nanoseconds> roundTrip = roundTrips.at(server.id);
        const SpeedtestStopwatch stopwatch(clock_);
        const SleepOutcome outcome = co_await clock_.sleepQuietly(roundTrip.value_or(3s), token);
        --active;
        if (outcome == SleepOutcome::Cancelled || !roundTrip) co_return std::nullopt;
        co_return stopwatch.elapsed();
    }

private:
    ManualClock& clock_;
};

// One scripted transfer: byte counts at times since its start, then a normal
// end or an error.
struct SpeedtestTransferScript {
    struct Step {
        Nanoseconds at{0};
        std::int64_t bytes = 0;
    };
    std::vector<Step> steps;
    std::exception_ptr failure;  // none: the stream finishes normally
};

// A transport that plays its scripts on the ManualClock and records its calls.
class ScriptedSpeedtestTransport final : public SpeedtestTransport {
public:
    explicit ScriptedSpeedtestTransport(ManualClock& clock) : clock_(clock) {}

    struct Call {
        std::string what;  // "loss", "download" or "upload"
        std::string serverId;
        double duration = 0;      // transfers only
        std::int64_t amount = 0;  // packets or byte budget

        bool operator==(const Call&) const = default;
    };

    std::optional<SpeedtestLossSample> loss;
    std::exception_ptr lossFailure;
    SpeedtestTransferScript downloadScript;
    SpeedtestTransferScript uploadScript;
    std::vector<Call> calls;
    // Producers still running; each ends with its script or when its stream
    // or the run's token is cancelled.
    int runningTransfers = 0;

    QCoro::Task<std::optional<SpeedtestLossSample>> measureLoss(SpeedtestServer server, std::int64_t packets,
                                                                CancelToken token) override {
        calls.push_back({"loss", server.id, 0, packets});
        co_await clock_.sleep(1s, token);
        if (lossFailure) std::rethrow_exception(lossFailure);
        co_return loss;
    }

    SpeedtestTransferStream download(const SpeedtestServer& server, double duration, std::int64_t maxBytes,
                                     CancelToken token) override {
        calls.push_back({"download", server.id, duration, maxBytes});
        return play(downloadScript, token);
    }

    SpeedtestTransferStream upload(const SpeedtestServer& server, double duration, std::int64_t maxBytes,
                                   CancelToken token) override {
        calls.push_back({"upload", server.id, duration, maxBytes});
        return play(uploadScript, token);
    }

private:
    SpeedtestTransferStream play(SpeedtestTransferScript script, const CancelToken& token) {
        SpeedtestTransferStream stream;
        const CancelSource stop = CancelSource::linkedTo(token);
        stream.onTermination([stop] { stop.cancel(); });
        ++runningTransfers;
        (void)produce(std::move(script), stream, stop);
        return stream;
    }

    QCoro::Task<void> produce(SpeedtestTransferScript script, SpeedtestTransferStream stream, CancelSource stop) {
        const SpeedtestStopwatch stopwatch(clock_);
        const Nanoseconds start = clock_.uptime();
        for (const auto& step : script.steps) {
            const Nanoseconds wait = step.at - (clock_.uptime() - start);
            if (co_await clock_.sleepQuietly(wait, stop.token()) == SleepOutcome::Cancelled || stop.isCancelled()) {
                --runningTransfers;
                co_return;
            }
            stream.yield(stopwatch.sample(step.bytes));
        }
        if (script.failure)
            stream.fail(script.failure);
        else
            stream.finish();
        --runningTransfers;
    }

    ManualClock& clock_;
};

}  // namespace qiv::test
