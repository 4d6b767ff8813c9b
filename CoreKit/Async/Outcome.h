#pragma once

#include "CoreKit/Async/Cancel.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>
#include <variant>

namespace qiv::detail {

// `void` cannot be stored; primitives that carry results store this instead.
template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// How an awaited operation ended: not yet / cancelled, a value, or an error.
template <class T>
using Outcome = std::variant<std::monostate, Stored<T>, std::exception_ptr>;

// Runs `make()` to completion and captures how it ended.
template <class T, class Make>
QCoro::Task<Outcome<T>> capture(Make make) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await make();
            co_return Outcome<T>(std::in_place_index<1>, std::monostate{});
        } else {
            co_return Outcome<T>(std::in_place_index<1>, co_await make());
        }
    } catch (...) {
        co_return Outcome<T>(std::in_place_index<2>, std::current_exception());
    }
}

// Runs blocking `job` now and captures how it ended.
template <class T, class F>
Outcome<T> captureSync(F& job) noexcept {
    try {
        if constexpr (std::is_void_v<T>) {
            job();
            return Outcome<T>(std::in_place_index<1>, std::monostate{});
        } else {
            return Outcome<T>(std::in_place_index<1>, job());
        }
    } catch (...) {
        return Outcome<T>(std::in_place_index<2>, std::current_exception());
    }
}

// Gives back the value, rethrows the error, or throws CancelledError.
template <class T>
Stored<T> unwrap(Outcome<T>&& outcome) {
    if (auto* error = std::get_if<2>(&outcome)) std::rethrow_exception(*error);
    if (outcome.index() == 0) throw CancelledError();
    return std::move(std::get<1>(outcome));
}

}  // namespace qiv::detail
