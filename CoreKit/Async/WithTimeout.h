#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Outcome.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

namespace qiv {

class TimeoutError : public std::runtime_error {
public:
    TimeoutError() : std::runtime_error("操作超时") {}
};

namespace detail {
struct TimedOut {};
template <class T>
using Race = std::variant<std::monostate, Stored<T>, std::exception_ptr, TimedOut>;
}  // namespace detail

// Races `operation` against `limit` on `sleeper`: the first of its value, its
// error, the time-out (TimeoutError) or the cancellation of `token`
// (CancelledError) wins; the operation's token is cancelled as soon as the
// race is decided, so a loser stops.
template <class T>
QCoro::Task<T> withTimeout(Sleeper& sleeper, Nanoseconds limit, std::function<QCoro::Task<T>(CancelToken)> operation,
                           CancelToken token = {}) {
    using Race = detail::Race<T>;
    token.throwIfCancelled();
    OneShot<Race> winner{Race{}};
    CancelSource inner = CancelSource::linkedTo(token);

    (void)[](std::function<QCoro::Task<T>(CancelToken)> op, CancelToken t, OneShot<Race> w)->QCoro::Task<void> {
        auto outcome = co_await detail::capture<T>([&] { return op(t); });
        if (auto* error = std::get_if<2>(&outcome)) {
            w.resolve(Race(std::in_place_index<2>, *error));
        } else if (outcome.index() == 1) {
            w.resolve(Race(std::in_place_index<1>, std::move(std::get<1>(outcome))));
        }
    }
    (std::move(operation), inner.token(), winner);

    Deadline<Race> deadline(sleeper, limit, winner, Race(std::in_place_index<3>));

    Race result = co_await winner.wait(token);
    inner.cancel();
    deadline.cancel();
    switch (result.index()) {
        case 1:
            if constexpr (std::is_void_v<T>) {
                co_return;
            } else {
                co_return std::move(std::get<1>(result));
            }
        case 2: std::rethrow_exception(std::get<2>(result));
        case 3: throw TimeoutError();
        default: throw CancelledError();
    }
}

}  // namespace qiv
