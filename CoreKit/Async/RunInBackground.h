#pragma once

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Outcome.h"

#include <QCoro/QCoroTask>
#include <QtCore/QThreadPool>

#include <type_traits>
#include <utility>

namespace qiv {

// Runs blocking work on a worker thread and resumes the caller on its own
// thread with the result (or the error the work threw).
template <class F, class R = std::invoke_result_t<F>>
QCoro::Task<R> runInBackground(F work) {
    using Result = detail::Outcome<R>;
    OneShot<Result> done{Result{}};
    QThreadPool::globalInstance()->start(
        [work = std::move(work), done]() mutable { done.resolve(detail::captureSync<R>(work)); });
    Result outcome = co_await done;
    if constexpr (std::is_void_v<R>) {
        detail::unwrap<R>(std::move(outcome));
    } else {
        co_return detail::unwrap<R>(std::move(outcome));
    }
}

}  // namespace qiv
