#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "DomainKit/Telemetry/TelemetryEvent.h"

#include <QCoro/QCoroTask>

namespace qiv {

// The telemetry port: events are buffered and sent to the backend in batches.
class TelemetryRepository {
public:
    virtual ~TelemetryRepository() = default;

    virtual QCoro::Task<void> track(TelemetryEvent event) = 0;
    // Sends what is buffered and returns when that attempt has ended; never
    // fails. A call made while another flush runs waits for that one.
    virtual QCoro::Task<void> flush() = 0;

    // flush(), waited for at most `timeoutSeconds` on `sleeper`: true when it
    // ended in time, false when the limit passed or `token` was cancelled first
    // (the flush may still go on in the background). Never fails.
    QCoro::Task<bool> flush(double timeoutSeconds, Sleeper& sleeper, CancelToken token = {});
};

}  // namespace qiv
