#pragma once

#include "DomainKit/VPN/TunnelHealthCheckParameters.h"
#include "VPNKit/Health/TunnelHealthCounter.h"
#include "VPNKit/Runtime/TunnelEngine.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qiv {

// The network path as the monitor sees it (from rtnetlink on Linux).
struct TunnelPathState {
    bool isSatisfied = false;
    // "type:name" per usable interface, in the path's order.
    std::vector<std::string> interfaces;
    bool operator==(const TunnelPathState&) const = default;
};

class TunnelHealthCancellable {
public:
    virtual ~TunnelHealthCancellable() = default;
    // The work does not start afterwards; work already running goes on.
    virtual void cancel() = 0;
};

// Runs delayed work; the monitor's only time source. Delays are on a clock
// that keeps counting through sleep (CLOCK_BOOTTIME on Linux).
class TunnelHealthScheduling {
public:
    virtual ~TunnelHealthScheduling() = default;
    virtual std::shared_ptr<TunnelHealthCancellable> schedule(double afterSeconds, std::function<void()> work) = 0;
};

// Checks at a fixed interval that traffic flows through the running tunnel and
// hands the first verdict to its owner. One probe at most in flight; paused
// while the path is unsatisfied, for 0.5 s after a path change and while the
// machine sleeps; a generation token drops every stale tick and result.
// Shared because its timers and probe answer on other threads: each callback
// holds the monitor while it runs, so the owner may drop it at any time.
class TunnelHealthMonitor : public std::enable_shared_from_this<TunnelHealthMonitor> {
public:
    enum class State { Idle, Waiting, Paused, Finished };
    using Completion = std::function<void(const TunnelProbeOutcome&)>;
    using Probe = std::function<void(const std::string& url, std::int64_t timeoutMs, Completion)>;

    static constexpr double pathDebounce = 0.5;

    static std::shared_ptr<TunnelHealthMonitor> make(std::optional<TunnelHealthCheckParameters> parameters,
                                                     TunnelHealthScheduling& scheduler, Probe probe,
                                                     std::function<bool()> shouldSkipProbe,
                                                     std::function<bool()> isExpiryDisconnectDue,
                                                     std::function<void(TunnelHealthVerdict)> onVerdict);

    // A probe that runs the engine's detailed probe as one job of `execute`
    // (the engine blocks), answering interrupted instead when the tunnel is
    // stopping before or after the engine call.
    static Probe engineProbe(std::shared_ptr<TunnelEngine> engine, std::function<bool()> isStopping,
                             std::function<void(std::function<void()>)> execute);

    bool isEnabled() const;
    State state() const;
    std::pair<std::int64_t, std::int64_t> counts() const;

    void start();
    void stop();
    void update(std::optional<TunnelHealthCheckParameters> parameters);
    void pathDidChange(const TunnelPathState& path);
    void sleep();
    void wake();

private:
    TunnelHealthMonitor(std::optional<TunnelHealthCheckParameters> parameters, TunnelHealthScheduling& scheduler,
                        Probe probe, std::function<bool()> shouldSkipProbe, std::function<bool()> isExpiryDisconnectDue,
                        std::function<void(TunnelHealthVerdict)> onVerdict);

    bool tickingAllowedLocked() const;
    void rescheduleLocked();
    void scheduleTickLocked(double after);
    void cancelTickLocked();
    void cancelDebounceLocked();
    void resetCountsLocked();
    void tickFired(std::uint64_t token);
    void probeFinished(const TunnelProbeOutcome& outcome, std::uint64_t token);
    void debounceFired(std::uint64_t token);

    TunnelHealthScheduling& scheduler_;
    Probe probe_;
    std::function<bool()> shouldSkipProbe_;
    std::function<bool()> isExpiryDisconnectDue_;
    std::function<void(TunnelHealthVerdict)> onVerdict_;

    mutable std::mutex lock_;
    std::optional<TunnelHealthCheckParameters> parameters_;
    TunnelHealthCounter counter_;
    bool connected_ = false;
    bool finished_ = false;
    bool pathUnsatisfied_ = false;
    bool debouncing_ = false;
    bool sleeping_ = false;
    std::optional<TunnelPathState> lastPath_;
    std::uint64_t generation_ = 0;
    std::uint64_t debounceToken_ = 0;
    std::shared_ptr<TunnelHealthCancellable> tick_;
    std::shared_ptr<TunnelHealthCancellable> debounce_;
    bool probeInFlight_ = false;
};

}  // namespace qiv
