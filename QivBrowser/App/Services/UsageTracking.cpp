#include "QivBrowser/App/Services/UsageTracking.h"

#include <QtCore/QUuid>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace qiv {

namespace {

std::int64_t usageMilliseconds(Nanoseconds span) {
    // Truncated toward zero, as a span in seconds times 1000 would be.
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

std::string usageEventId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

}  // namespace

UsageTracking::UsageTracking(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators)), tick_(c_.uptime.uptime()) {}

UsageTracking::~UsageTracking() {
    lifetime_.end();
    QObject::disconnect(stateConnection_);
    if (loop_) loop_->cancel();
    for (const auto& handler : handlers_) handler.cancel();
}

bool UsageTracking::applicationActive() const {
    if (c_.isActive) return c_.isActive();
    return qGuiApp != nullptr && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void UsageTracking::start() {
    if (loop_ || stopped_) return;
    active_ = applicationActive();
    reportedActive_ = active_;
    uid_ = c_.accountId();
    tick_ = c_.uptime.uptime();
    if (c_.followApplication && qGuiApp != nullptr) {
        stateConnection_ =
            connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &UsageTracking::applicationStateChanged);
    }
    loop_ = spawn([this](CancelToken token) { return run(std::move(token)); }, this);
}

QCoro::Task<void> UsageTracking::stop() {
    stopped_ = true;
    QObject::disconnect(stateConnection_);
    // An upload started when the application lost focus must not hold the
    // quit: the last flush, with its own limit, comes after this.
    uploads_.cancel();
    const auto alive = lifetime_.watch();
    if (loop_) {
        loop_->cancel();
        co_await loop_->join();
    }
    if (!alive) co_return;
    // The handlers' samples run to their end: they send what they measured.
    const auto handlers = handlers_;
    for (const auto& handler : handlers) co_await handler.join();
}

void UsageTracking::applicationStateChanged(Qt::ApplicationState state) {
    if (!loop_ || stopped_) return;
    const bool nowActive = state == Qt::ApplicationActive;
    if (nowActive == reportedActive_) return;
    reportedActive_ = nowActive;
    std::erase_if(handlers_, [](const TaskHandle& handler) { return handler.isFinished(); });
    // Each edge starts its own step on the next turn, as the loop's samples do.
    handlers_.push_back(spawn(
        [this, nowActive]() -> QCoro::Task<void> {
            if (nowActive) {
                co_await becameActive();
            } else {
                co_await resignedActive();
            }
        },
        this));
}

QCoro::Task<void> UsageTracking::becameActive() {
    // The time spent inactive is never counted: the slice starts now.
    active_ = true;
    tick_ = c_.uptime.uptime();
    uid_ = c_.accountId();
    co_await sample(std::nullopt);
}

QCoro::Task<void> UsageTracking::resignedActive() {
    const auto alive = lifetime_.watch();
    active_ = false;
    // The slice that ends now was spent in the foreground.
    co_await sample(true);
    if (!alive) co_return;
    tick_ = c_.uptime.uptime();
    if (stopped_) co_return;
    // Waited for until stop() at most; the upload itself may go on.
    co_await c_.telemetry.flush(std::chrono::duration<double>(sampleInterval).count(), c_.sleeper, uploads_.token());
}

QCoro::Task<void> UsageTracking::run(CancelToken token) {
    const auto alive = lifetime_.watch();
    while (!token.isCancelled()) {
        co_await c_.sleeper.sleepQuietly(sampleInterval, token);
        if (!alive || token.isCancelled()) co_return;
        co_await sample(std::nullopt);
        if (!alive) co_return;
    }
}

QCoro::Task<void> UsageTracking::send(TelemetryEvent::EventType type, Date at, std::int64_t durationMs) {
    co_await c_.telemetry.track(
        TelemetryEvent(usageEventId(), type, at, std::nullopt, {{TelemetryEvent::PropKey::durationMs, durationMs}}));
}

QCoro::Task<void> UsageTracking::sample(std::optional<bool> foreground) {
    if (busy_) co_return;
    busy_ = true;
    const auto alive = lifetime_.watch();
    const std::optional<std::string> account = c_.accountId();
    const Date now = c_.serverNow();
    const Nanoseconds uptime = c_.uptime.uptime();
    const std::int64_t slice = usageMilliseconds(uptime - tick_);
    const std::optional<std::string> previous = std::exchange(uid_, account);
    tick_ = uptime;
    // Signed out, just signed in, or switched: the slice belongs to nobody.
    if (!account || !previous || *account != *previous) {
        busy_ = false;
        co_return;
    }
    if (foreground.value_or(active_) && slice >= 1 && slice <= maxAppUsageMs) {
        // A slice: the foreground time since the last sample.
        co_await send(TelemetryEvent::EventType::AppUsage, now, slice);
        if (!alive) co_return;
    }
    const VPNStatus status = co_await c_.tunnel.currentStatus();
    if (!alive) co_return;
    const std::optional<ActiveTunnelSummary> summary = co_await c_.tunnel.activeTunnelSummary();
    if (!alive) co_return;
    // The account may have signed out or switched while the tunnel was asked.
    const std::optional<std::string> again = c_.accountId();
    if (!again || *again != *account || !summary || !summary->accountId || *summary->accountId != *account) {
        busy_ = false;
        co_return;
    }
    if (const std::optional<Date> since = status.connectedSince()) {
        // Not a slice: every sample of one connection sends the whole time
        // since that connection began, so an event is the connection's running
        // length (it began at the event time minus the duration) and the
        // events of one connection are never to be added up. A dropped or
        // skipped sample then loses nothing, and a backend reading running
        // lengths keeps working.
        const std::int64_t connected = usageMilliseconds(now - *since);
        if (connected >= 1 && connected <= maxVPNUsageMs) {
            co_await send(TelemetryEvent::EventType::VpnUsage, now, connected);
            if (!alive) co_return;
        }
    }
    busy_ = false;
}

}  // namespace qiv
