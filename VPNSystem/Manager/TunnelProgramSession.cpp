#include "VPNSystem/Manager/TunnelProgramSession.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Log.h"

namespace qiv {

TunnelProgramSession::TunnelProgramSession(TunnelManagementPort& port, Sleeper& sleeper, std::string id,
                                           TunnelStatus initial)
    : port_(port), sleeper_(sleeper), id_(std::move(id)), status_(initial), watch_(port.statusStream(id_)) {
    (void)follow(watch_);
}

TunnelProgramSession::~TunnelProgramSession() {
    lifetime_.end();
    watch_.cancel();
}

QCoro::Task<void> TunnelProgramSession::follow(AsyncStream<TunnelStatus> source) {
    const auto alive = lifetime_.watch();
    while (auto status = co_await source.next()) {
        if (!alive) co_return;
        std::lock_guard guard(lock_);
        status_ = *status;
    }
}

TunnelConnectionStatus TunnelProgramSession::status() const {
    std::lock_guard guard(lock_);
    return status_.status;
}

std::optional<Date> TunnelProgramSession::connectedDate() const {
    std::lock_guard guard(lock_);
    return status_.connectedDate;
}

QCoro::Task<std::uint64_t> TunnelProgramSession::start(TunnelStartOptions options) {
    co_return co_await port_.start(id_, std::move(options));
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
    return port_.statusStream(id_);
}

}  // namespace qiv
