#include "VPNKit/Health/TunnelHealthMonitor.h"

namespace qiv {
namespace {

TunnelHealthCounter counterFor(const std::optional<TunnelHealthCheckParameters>& parameters) {
    return TunnelHealthCounter(parameters ? *parameters : TunnelHealthCheckParameters::defaults());
}

}  // namespace

std::shared_ptr<TunnelHealthMonitor> TunnelHealthMonitor::make(std::optional<TunnelHealthCheckParameters> parameters,
                                                               TunnelHealthScheduling& scheduler, Probe probe,
                                                               std::function<bool()> shouldSkipProbe,
                                                               std::function<bool()> isExpiryDisconnectDue,
                                                               std::function<void(TunnelHealthVerdict)> onVerdict) {
    return std::shared_ptr<TunnelHealthMonitor>(
        new TunnelHealthMonitor(std::move(parameters), scheduler, std::move(probe), std::move(shouldSkipProbe),
                                std::move(isExpiryDisconnectDue), std::move(onVerdict)));
}

TunnelHealthMonitor::TunnelHealthMonitor(std::optional<TunnelHealthCheckParameters> parameters,
                                         TunnelHealthScheduling& scheduler, Probe probe,
                                         std::function<bool()> shouldSkipProbe,
                                         std::function<bool()> isExpiryDisconnectDue,
                                         std::function<void(TunnelHealthVerdict)> onVerdict)
    : scheduler_(scheduler),
      probe_(std::move(probe)),
      shouldSkipProbe_(std::move(shouldSkipProbe)),
      isExpiryDisconnectDue_(std::move(isExpiryDisconnectDue)),
      onVerdict_(std::move(onVerdict)),
      parameters_(std::move(parameters)),
      counter_(counterFor(parameters_)) {}

TunnelHealthMonitor::Probe TunnelHealthMonitor::engineProbe(std::shared_ptr<TunnelEngine> engine,
                                                            std::function<bool()> isStopping,
                                                            std::function<void(std::function<void()>)> execute) {
    return [engine = std::move(engine), isStopping = std::move(isStopping), execute = std::move(execute)](
               const std::string& url, std::int64_t timeoutMs, Completion done) {
        execute([engine, isStopping, url, timeoutMs, done = std::move(done)] {
            if (isStopping()) return done(TunnelProbeOutcome::interrupted());
            TunnelProbeOutcome outcome = engine->probeHTTPDetailed(url, timeoutMs);
            if (isStopping()) return done(TunnelProbeOutcome::interrupted());
            done(outcome);
        });
    };
}

bool TunnelHealthMonitor::isEnabled() const {
    std::lock_guard guard(lock_);
    return parameters_ && parameters_->intervalSec > 0;
}

TunnelHealthMonitor::State TunnelHealthMonitor::state() const {
    std::lock_guard guard(lock_);
    if (finished_) return State::Finished;
    if (!connected_ || !parameters_ || parameters_->intervalSec < 1) return State::Idle;
    if (pathUnsatisfied_ || debouncing_ || sleeping_) return State::Paused;
    return State::Waiting;
}

std::pair<std::int64_t, std::int64_t> TunnelHealthMonitor::counts() const {
    std::lock_guard guard(lock_);
    return {counter_.rejected(), counter_.unreachable()};
}

bool TunnelHealthMonitor::tickingAllowedLocked() const {
    return connected_ && !finished_ && parameters_ && parameters_->intervalSec >= 1 && !pathUnsatisfied_ &&
           !debouncing_ && !sleeping_;
}

void TunnelHealthMonitor::rescheduleLocked() {
    cancelTickLocked();
    if (tickingAllowedLocked()) scheduleTickLocked(static_cast<double>(parameters_->intervalSec));
}

void TunnelHealthMonitor::scheduleTickLocked(double after) {
    const std::uint64_t token = generation_;
    // Held, not just checked: timers and probes answer on other threads, where the owner may drop it meanwhile.
    std::weak_ptr<TunnelHealthMonitor> weak = weak_from_this();
    tick_ = scheduler_.schedule(after, [weak, token] {
        if (const auto self = weak.lock()) self->tickFired(token);
    });
}

void TunnelHealthMonitor::cancelTickLocked() {
    if (tick_) tick_->cancel();
    tick_.reset();
}

void TunnelHealthMonitor::cancelDebounceLocked() {
    if (debounce_) debounce_->cancel();
    debounce_.reset();
    debouncing_ = false;
}

void TunnelHealthMonitor::resetCountsLocked() {
    counter_.reset();
}

void TunnelHealthMonitor::tickFired(std::uint64_t token) {
    bool skip = shouldSkipProbe_ && shouldSkipProbe_();
    if (!skip) skip = isExpiryDisconnectDue_ && isExpiryDisconnectDue_();
    std::string url;
    std::int64_t timeoutMs = 0;
    {
        std::lock_guard guard(lock_);
        if (token != generation_ || !tickingAllowedLocked()) return;
        scheduleTickLocked(static_cast<double>(parameters_->intervalSec));
        if (skip || probeInFlight_) return;
        probeInFlight_ = true;
        url = parameters_->url;
        timeoutMs = parameters_->timeoutMs;
    }
    // Held while the answer is taken in, for the same reason as a tick.
    std::weak_ptr<TunnelHealthMonitor> weak = weak_from_this();
    probe_(url, timeoutMs, [weak, token](const TunnelProbeOutcome& outcome) {
        if (const auto self = weak.lock()) self->probeFinished(outcome, token);
    });
}

void TunnelHealthMonitor::probeFinished(const TunnelProbeOutcome& outcome, std::uint64_t token) {
    const bool expiryDue = isExpiryDisconnectDue_ && isExpiryDisconnectDue_();
    std::optional<TunnelHealthVerdict> verdict;
    {
        std::lock_guard guard(lock_);
        probeInFlight_ = false;
        if (token == generation_ && connected_ && !finished_ && !pathUnsatisfied_ && !debouncing_ && !sleeping_)
            verdict = counter_.record(outcome);
        if (!verdict || expiryDue) return;
        connected_ = false;
        finished_ = true;
        ++generation_;
        cancelTickLocked();
        cancelDebounceLocked();
    }
    if (onVerdict_) onVerdict_(*verdict);
}

void TunnelHealthMonitor::start() {
    std::lock_guard guard(lock_);
    if (finished_ || connected_) return;
    connected_ = true;
    rescheduleLocked();
}

void TunnelHealthMonitor::stop() {
    std::lock_guard guard(lock_);
    connected_ = false;
    finished_ = true;
    ++generation_;
    cancelTickLocked();
    cancelDebounceLocked();
}

void TunnelHealthMonitor::update(std::optional<TunnelHealthCheckParameters> parameters) {
    std::lock_guard guard(lock_);
    if (finished_ || parameters_ == parameters) return;
    parameters_ = std::move(parameters);
    counter_ = counterFor(parameters_);
    ++generation_;
    rescheduleLocked();
}

void TunnelHealthMonitor::pathDidChange(const TunnelPathState& path) {
    std::lock_guard guard(lock_);
    if (finished_) return;
    const std::optional<TunnelPathState> previous = std::exchange(lastPath_, path);
    if (path.isSatisfied) {
        const bool wasUnsatisfied = pathUnsatisfied_;
        pathUnsatisfied_ = false;
        if (!previous) return;
        if (!wasUnsatisfied && previous->interfaces == path.interfaces) return;
        ++generation_;
        cancelTickLocked();
        cancelDebounceLocked();
        debouncing_ = true;
        const std::uint64_t token = ++debounceToken_;
        // Held while it runs, for the same reason as a tick.
        std::weak_ptr<TunnelHealthMonitor> weak = weak_from_this();
        debounce_ = scheduler_.schedule(pathDebounce, [weak, token] {
            if (const auto self = weak.lock()) self->debounceFired(token);
        });
        return;
    }
    cancelDebounceLocked();
    if (pathUnsatisfied_) return;
    pathUnsatisfied_ = true;
    resetCountsLocked();
    ++generation_;
    cancelTickLocked();
}

void TunnelHealthMonitor::debounceFired(std::uint64_t token) {
    std::lock_guard guard(lock_);
    if (finished_ || !debouncing_ || token != debounceToken_) return;
    debouncing_ = false;
    debounce_.reset();
    resetCountsLocked();
    ++generation_;
    rescheduleLocked();
}

void TunnelHealthMonitor::sleep() {
    std::lock_guard guard(lock_);
    if (finished_) return;
    sleeping_ = true;
    ++generation_;
    cancelTickLocked();
}

void TunnelHealthMonitor::wake() {
    std::lock_guard guard(lock_);
    if (finished_) return;
    sleeping_ = false;
    resetCountsLocked();
    ++generation_;
    rescheduleLocked();
}

}  // namespace qiv
