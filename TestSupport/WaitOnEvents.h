#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

namespace qiv::test {

// Runs the event loop until `predicate` holds or `timeoutMs` pass; true if it
// held. As QTest::qWaitFor, but the loop waits on its events rather than
// sleeping 10 ms between passes: the web engine's browser side runs its
// tasks on this thread, one hop of a page load each, and with a sleep after
// every pass a loopback page took seconds to commit. The predicate is checked
// after each pass, and at least every 10 ms for what another thread changes.
template <typename Predicate>
[[nodiscard]] bool waitOnEvents(Predicate predicate, int timeoutMs) {
    if (predicate()) return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.start(10);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Deferred deletes wait for the outermost loop otherwise.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (predicate()) return true;
    }
    return predicate();
}

}  // namespace qiv::test
