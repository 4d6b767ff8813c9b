#include "VPNSystem/Manager/TunnelProgramSession.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Log.h"
#include "CoreKit/SecureRandom.h"

#include <cstring>

namespace qiv {

TunnelProgramSession::TunnelProgramSession(TunnelManagementPort& port, Sleeper& sleeper, std::string id,
                                           TunnelStatus initial, SequenceSource nextSequence)
    : port_(port),
      sleeper_(sleeper),
      id_(std::move(id)),
      nextSequence_(std::move(nextSequence)),
      watch_(port.statusStream(id_)) {
    state_->status = initial;
    (void)[](AsyncStream<TunnelStatusEvent> source, std::weak_ptr<State> weak)->QCoro::Task<void> {
        while (auto event = co_await source.next()) {
            auto state = weak.lock();
            if (!state) co_return;
            std::lock_guard guard(state->lock);
            state->status = event->status;
        }
    }
    (watch_, state_);
}

TunnelProgramSession::~TunnelProgramSession() {
    watch_.cancel();
}

std::uint64_t TunnelProgramSession::randomSequence() {
    const Bytes random = SecureRandom::bytes(sizeof(std::uint64_t));
    std::uint64_t value = 0;
    std::memcpy(&value, random.data(), sizeof value);
    return value;
}

TunnelConnectionStatus TunnelProgramSession::status() const {
    std::lock_guard guard(state_->lock);
    return state_->status.status;
}

std::optional<Date> TunnelProgramSession::connectedDate() const {
    std::lock_guard guard(state_->lock);
    return state_->status.connectedDate;
}

QCoro::Task<std::uint64_t> TunnelProgramSession::start(TunnelStartOptions options) {
    const std::uint64_t sequence = nextSequence_();
    co_await port_.start(id_, std::move(options), sequence);
    co_return sequence;
}

void TunnelProgramSession::stop(std::optional<std::uint64_t> startSequence) {
    (void)[](TunnelManagementPort & port, std::string id, std::optional<std::uint64_t> sequence)->QCoro::Task<void> {
        try {
            co_await port.stop(std::move(id), sequence);
        } catch (const std::exception& error) {
            qCWarning(Log::vpn()).noquote()
                << QStringLiteral("停止隧道的请求失败：%1").arg(QString::fromUtf8(error.what()));
        }
    }
    (port_, id_, startSequence);
}

QCoro::Task<std::optional<Bytes>> TunnelProgramSession::sendMessage(Bytes message, Nanoseconds timeout) {
    OneShot<std::optional<Bytes>> first(std::nullopt);
    // Left running on its own: a reply after the time limit finds the shot decided.
    (void)[](TunnelManagementPort & port, std::string id, Bytes bytes, OneShot<std::optional<Bytes>> shot)
        ->QCoro::Task<void> {
        try {
            shot.resolve(co_await port.sendMessage(std::move(id), std::move(bytes)));
        } catch (...) {
            shot.resolve(std::nullopt);  // not sent: no answer, as the caller cannot tell the difference
        }
    }
    (port_, id_, std::move(message), first);
    co_return co_await withDeadline(sleeper_, timeout, first, std::optional<Bytes>{});
}

QCoro::Task<std::optional<TunnelSystemError>> TunnelProgramSession::lastDisconnectError() {
    try {
        co_return co_await port_.lastDisconnectError(id_);
    } catch (const std::exception& error) {
        qCWarning(Log::vpn()).noquote()
            << QStringLiteral("读取隧道断开原因失败：%1").arg(QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
}

AsyncStream<TunnelStatus> TunnelProgramSession::statusUpdates() {
    AsyncStream<TunnelStatus> updates;
    AsyncStream<TunnelStatusEvent> source = port_.statusStream(id_);
    updates.onTermination([source] { source.cancel(); });
    (void)[](AsyncStream<TunnelStatusEvent> from, AsyncStream<TunnelStatus> to)->QCoro::Task<void> {
        while (auto event = co_await from.next()) {
            if (!to.yield(event->status)) co_return;
        }
        to.finish();
    }
    (source, updates);
    return updates;
}

}  // namespace qiv
