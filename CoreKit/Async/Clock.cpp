#include "CoreKit/Async/Clock.h"

#include "CoreKit/Async/OneShot.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cmath>
#include <limits>

namespace qiv {

Date SystemClock::now() const {
    return dateFromTimePoint(std::chrono::system_clock::now());
}

Nanoseconds SystemClock::uptime() const {
    return std::chrono::duration_cast<Nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

QCoro::Task<SleepOutcome> Sleeper::sleepQuietly(Nanoseconds duration, CancelToken token) {
    try {
        co_await sleep(duration, std::move(token));
    } catch (const CancelledError&) {
        co_return SleepOutcome::Cancelled;
    }
    co_return SleepOutcome::Elapsed;
}

QCoro::Task<void> TimerSleeper::sleep(Nanoseconds duration, CancelToken token) {
    token.throwIfCancelled();
    // No timer fires once the application is closing down.
    if (QCoreApplication::closingDown()) throw CancelledError();
    OneShot<bool> elapsed(false);
    // On the heap and deleted later: the waiter resumes inside timeout(), so the
    // timer must outlive its own signal.
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [elapsed] { elapsed.resolve(true); });
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(duration, Nanoseconds::zero()));
    timer->start(std::chrono::milliseconds(std::min<std::int64_t>(ms.count(), std::numeric_limits<int>::max())));
    const bool done = co_await elapsed.wait(token);
    timer->stop();
    timer->disconnect();
    if (done) {
        timer->deleteLater();
    } else {
        // Cancelled, so not inside the timer's signal: it goes at once. A
        // sleep may be cancelled by a destructor that runs while the
        // application object deletes its queued events, holding the queue's
        // lock: a deferred delete would post, and wait on that lock for good.
        delete timer;
        throw CancelledError();
    }
}

Nanoseconds durationFromSeconds(double seconds) {
    if (std::isnan(seconds) || seconds <= 0) return Nanoseconds::zero();
    const double ns = std::floor(seconds * 1e9);
    if (ns >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return Nanoseconds::max();
    return Nanoseconds(static_cast<std::int64_t>(ns));
}

}  // namespace qiv
