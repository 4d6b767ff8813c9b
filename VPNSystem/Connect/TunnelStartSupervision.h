#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Types.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "VPNSystem/Manager/TunnelManagerStoring.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qiv {

// Watches a tunnel that a connect just asked to start until it is proven to
// work: polls its status, probes through it once it is connected, reads why it
// went down, and stops it when the attempt fails or is superseded. Every
// decision is the connect flow's; this carries them out, for every controller.
//
// With the tunnel's status changes at hand, it acts on each as it arrives and
// the poll is only the fallback; a down status that the program gives for
// this very start ends the wait at once (no start grace), with the reason it
// carries.
//
// The flow's budget is what is left of the attempt's time limit when the
// supervision begins; the connect wait is that budget, between 1 s and the
// flow's 30 s; a probe waits its own duration, cut to what is left of the
// budget, and never less than 1 s.
class TunnelStartSupervision {
public:
    // Where the controllers differ.
    struct Policy {
        // The budget never goes below this (none: it may, when staging took
        // the whole limit; the connect wait still gets its second).
        std::optional<Nanoseconds> leastBudget = std::chrono::seconds(1);
        // Logged when the attempt ends for a newer one or a cancellation (none: silent).
        std::optional<std::string> cancelledLine;
    };

    struct Attempt {
        std::shared_ptr<TunnelSessionControlling> session;
        TunnelProfile profile;
        // A stop names it, so it never ends a newer attempt's tunnel.
        std::uint64_t startSequence = 0;
        Nanoseconds startedAt{0};                          // the attempt's start on the clock's uptime
        Nanoseconds timeLimit = std::chrono::seconds(60);  // from the attempt's start
        std::function<bool()> isSuperseded;
        CancelToken cancel;
        Policy policy;
        // The session's status changes, opened before the start so none of
        // this start's is missed; none: the poll alone. Cancelled when the
        // supervision ends.
        std::optional<AsyncStream<TunnelStatus>> updates = std::nullopt;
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
    // in time or the answer does not read; a probe reply's outcome; unsupported
    // for any other reply (status, engine version, failure, reloaded).
    static QCoro::Task<std::optional<TunnelProbeOutcome>> requestProbe(TunnelSessionControlling& session,
                                                                       Nanoseconds timeout);
};

}  // namespace qiv
