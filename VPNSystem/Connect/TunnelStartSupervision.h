#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Types.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "VPNSystem/Manager/TunnelManagerStoring.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace qiv {

// Watches a tunnel that a connect just asked to start until it is proven to
// work: polls its status, probes through it once it is connected, reads why it
// went down, and stops it when the attempt fails or is superseded. Every
// decision is the connect flow's; this carries them out.
class TunnelStartSupervision {
public:
    struct Attempt {
        std::shared_ptr<TunnelSessionControlling> session;
        TunnelProfile profile;
        std::uint64_t startSequence = 0;  // a stop names it, so it never ends a newer attempt's tunnel
        Nanoseconds startedAt{0};         // the attempt's start on the clock's uptime
        double timeLimit = 60.0;          // seconds, from the attempt's start
        std::function<bool()> isSuperseded;
        CancelToken cancel;
    };

    struct Environment {
        Clock& clock;
        Sleeper& sleeper;
        std::function<Date()> serverNow;
        Nanoseconds pollInterval;
    };

    // Returns once a probe passed (or the tunnel cannot probe and stays
    // connected). Throws the flow's DomainError, or CancelledError when the
    // attempt was superseded or cancelled; the tunnel is then stopped.
    static QCoro::Task<void> run(Attempt attempt, Environment environment);

    // The tunnel's answer to one probe request: nothing when it did not answer
    // in time or the answer does not read; unsupported for any other reply.
    static QCoro::Task<std::optional<TunnelProbeOutcome>> requestProbe(TunnelSessionControlling& session,
                                                                       double timeoutSeconds);
};

}  // namespace qiv
