#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/SpeedTest/SpeedtestProgress.h"
#include "DomainKit/SpeedTest/SpeedtestResult.h"
#include "DomainKit/SpeedTest/SpeedtestServerList.h"
#include "DomainKit/SpeedTest/SpeedtestServerSelector.h"
#include "DomainKit/SpeedTest/SpeedtestTransport.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace qiv {

// Performs one speed test from a plan to a result: chooses the server, tests
// loss when the server offers it, downloads and, while the byte budget lasts,
// uploads, reporting progress after every step and every sample. Keeps
// nothing between runs and times nothing itself: the transport's samples
// carry the time. Copies share the selector's pinger and the transport.
class SpeedtestRunner {
public:
    // Called synchronously on the run's task, once per step and per sample, in
    // order; must not block (the caller hands the reports on to its thread).
    using ProgressHandler = std::function<void(const SpeedtestProgress&)>;

    SpeedtestRunner(SpeedtestServerSelector selector, std::shared_ptr<SpeedtestTransport> transport)
        : selector_(std::move(selector)), transport_(std::move(transport)) {}

    const SpeedtestServerSelector& selector() const { return selector_; }
    const std::shared_ptr<SpeedtestTransport>& transport() const { return transport_; }

    // The result, or none when no server answered the ping (then nothing after
    // the connecting report is reported). Throws CancelledError once `token`
    // is cancelled; SpeedtestExecutionError for a transfer that gave an
    // impossible sample or no data; the error a transfer stream ended with,
    // unchanged. Only a run that gives a result reports the completed stage.
    QCoro::Task<std::optional<SpeedtestResult>> run(SpeedtestServerList list, ProgressHandler onProgress,
                                                    CancelToken token = {}) const;

private:
    SpeedtestServerSelector selector_;
    std::shared_ptr<SpeedtestTransport> transport_;
};

}  // namespace qiv
