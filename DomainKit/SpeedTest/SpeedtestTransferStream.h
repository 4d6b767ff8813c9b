#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "DomainKit/SpeedTest/SpeedtestSamples.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace qiv {

// The samples of one transfer, from the transport to the runner. The producer
// yields samples and then finishes, or fails with the error that ended the
// transfer; the consumer reads the samples in order and gets that error after
// the last of them. Copies share one stream; producer calls may come from any
// thread. Buffers without limit.
class SpeedtestTransferStream {
public:
    // False once the stream has ended.
    bool yield(SpeedtestTransferSample sample) const { return items_.yield(Item(std::move(sample))); }
    // The transfer is over (its time or its budget reached).
    void finish() const { items_.finish(); }
    // The transfer failed; does nothing once the stream has ended.
    void fail(std::exception_ptr error) const {
        if (items_.yield(Item(std::move(error)))) items_.finish();
    }
    template <class E>
    void fail(E error) const {
        fail(std::make_exception_ptr(std::move(error)));
    }

    // The consumer stops reading: what is buffered is dropped and the
    // producer's termination callback tells the transfer to stop.
    void cancel() const { items_.cancel(); }
    // Runs once when the stream ends, from either side.
    void onTermination(std::function<void()> callback) const { items_.onTermination(std::move(callback)); }
    bool isTerminated() const { return items_.isTerminated(); }

    // The next sample, or none once the transfer is over and every sample has
    // been read. Rethrows the error the transfer failed with; cancelling
    // `token` while waiting throws CancelledError.
    QCoro::Task<std::optional<SpeedtestTransferSample>> next(CancelToken token = {}) const {
        auto item = co_await items_.next(std::move(token));
        if (!item) co_return std::nullopt;
        if (auto* error = std::get_if<std::exception_ptr>(&*item)) std::rethrow_exception(*error);
        co_return std::get<SpeedtestTransferSample>(std::move(*item));
    }

private:
    using Item = std::variant<SpeedtestTransferSample, std::exception_ptr>;
    AsyncStream<Item> items_{AsyncStream<Item>::Buffering::unbounded()};
};

}  // namespace qiv
