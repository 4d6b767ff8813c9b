#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Outcome.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace qiv {

// Awaits every task (they run already: tasks start when called) and gives their
// results in order. When some fail, the first failure in order is rethrown, but
// only after all have ended.
template <class T>
QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks) {
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            results.push_back(co_await std::move(task));
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
    co_return results;
}

inline QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks) {
    std::exception_ptr firstError;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

// Runs `operation` over `items` with at most `maxConcurrency` at once, starting
// them in the order of `items` (each one as soon as an earlier one ends), and
// gives the results in the order of `items`. Operations should not throw: a
// throwing one ends the whole call with its error once all started ones ended.
template <class In, class Out>
QCoro::Task<std::vector<Out>> mapBounded(std::vector<In> items, std::size_t maxConcurrency,
                                         std::function<QCoro::Task<Out>(const In&)> operation) {
    struct Shared {
        std::vector<In> items;
        std::vector<std::optional<Out>> results;
        std::function<QCoro::Task<Out>(const In&)> operation;
        std::size_t next = 0;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    shared->items = std::move(items);
    shared->results.resize(shared->items.size());
    shared->operation = std::move(operation);

    const std::size_t workers = std::min(std::max<std::size_t>(maxConcurrency, 1), shared->items.size());
    std::vector<QCoro::Task<void>> running;
    running.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        running.push_back([](std::shared_ptr<Shared> s) -> QCoro::Task<void> {
            while (s->next < s->items.size() && !s->error) {
                const std::size_t index = s->next++;
                try {
                    s->results[index] = co_await s->operation(s->items[index]);
                } catch (...) {
                    if (!s->error) s->error = std::current_exception();
                }
            }
        }(shared));
    }
    co_await whenAll(std::move(running));
    if (shared->error) std::rethrow_exception(shared->error);
    std::vector<Out> results;
    results.reserve(shared->results.size());
    for (auto& r : shared->results) results.push_back(std::move(*r));
    co_return results;
}

}  // namespace qiv
