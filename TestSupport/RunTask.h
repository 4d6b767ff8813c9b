#pragma once

#include "CoreKit/Async/Outcome.h"

#include <QCoro/QCoroTask>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace qiv::test {

class TaskTimeout : public std::runtime_error {
public:
    TaskTimeout() : std::runtime_error("task did not finish before the watchdog fired") {}
};

// Runs `task` on a local event loop until it ends and gives back its result,
// rethrowing what it threw. The watchdog (real time) only guards against a
// hung test; nothing is measured with it.
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds watchdog = std::chrono::seconds(20)) {
    struct Shared {
        QEventLoop loop;
        detail::Outcome<T> outcome;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    (void)[](QCoro::Task<T> t, std::weak_ptr<Shared> weak)->QCoro::Task<void> {
        auto outcome = co_await detail::capture<T>([&t]() -> QCoro::Task<T> { return std::move(t); });
        if (auto s = weak.lock()) {
            s->outcome = std::move(outcome);
            s->done = true;
            s->loop.quit();
        }
    }
    (std::move(task), shared);
    if (!shared->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &shared->loop, &QEventLoop::quit);
        timer.start(watchdog);
        shared->loop.exec();
    }
    if (!shared->done) throw TaskTimeout();
    if constexpr (std::is_void_v<T>) {
        detail::unwrap<T>(std::move(shared->outcome));
    } else {
        return detail::unwrap<T>(std::move(shared->outcome));
    }
}

// Spins the event loop until `condition` holds (or the watchdog fires): for
// waiting until code under test has reached a suspension point.
template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds watchdog = std::chrono::seconds(20)) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(watchdog);
    while (!condition()) {
        if (!deadline.isActive()) return false;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

}  // namespace qiv::test

// GoogleTest's ASSERT_* returns, which a coroutine cannot: these end the
// coroutine body with co_return instead.
#define CO_ASSERT_TRUE(condition)                                     \
    do {                                                              \
        if (!(condition)) {                                           \
            ADD_FAILURE() << "CO_ASSERT_TRUE(" #condition ") failed"; \
            co_return;                                                \
        }                                                             \
    } while (0)

#define CO_ASSERT_EQ(expected, actual)                  \
    do {                                                \
        const auto& qivCoExpected = (expected);         \
        const auto& qivCoActual = (actual);             \
        EXPECT_EQ(qivCoExpected, qivCoActual);          \
        if (!(qivCoExpected == qivCoActual)) co_return; \
    } while (0)
