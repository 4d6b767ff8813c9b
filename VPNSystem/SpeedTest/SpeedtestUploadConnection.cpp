#include "VPNSystem/SpeedTest/SpeedtestUploadConnection.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "VPNSystem/SpeedTest/HTTPSpeedtestTransport.h"
#include "VPNSystem/SpeedTest/SpeedtestUploadReplyReader.h"

#include <QtCore/QPointer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>

namespace qiv {
namespace {

constexpr qint64 speedtestUploadReadBuffer = 64 * 1024;

QByteArray speedtestUploadHostField(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() >= 0) host += ':' + QByteArray::number(url.port());
    return host;
}

int speedtestUploadDefaultPort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// The bytes of the connection the peer has acknowledged so far, as the system
// counts them; none where it does not say. On a slow line the system takes a
// whole body at once and says nothing while the line carries it: this is what
// tells that it moves.
std::optional<std::int64_t> speedtestUploadAcknowledged(const QTcpSocket& socket) {
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0) return std::nullopt;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return std::nullopt;
    if (size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return std::nullopt;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(info.tcpi_bytes_acked, INT64_MAX));
}

// Calls `tick` every `interval` until `stop` is cancelled.
QCoro::Task<void> speedtestUploadPoll(Sleeper& sleeper, Nanoseconds interval, CancelToken stop,
                                      std::function<void()> tick) {
    while (co_await sleeper.sleepQuietly(interval, stop) == SleepOutcome::Elapsed) {
        // Checked again: the request may have ended while this one was due.
        if (stop.isCancelled()) co_return;
        tick();
    }
}

}  // namespace

SpeedtestUploadConnection::SpeedtestUploadConnection(Sleeper& sleeper) : sleeper_(sleeper) {}

SpeedtestUploadConnection::~SpeedtestUploadConnection() {
    drop();
}

void SpeedtestUploadConnection::drop() {
    if (!socket_) return;
    socket_->disconnect();
    socket_->abort();
    // A signal of the socket may be on its way to a handler still on the stack.
    socket_.release()->deleteLater();
}

QCoro::Task<SpeedtestUploadConnection::Reply> SpeedtestUploadConnection::post(
    QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body, std::int64_t replyLimit,
    Nanoseconds idleLimit, Nanoseconds wholeLimit, CancelToken token, std::shared_ptr<std::int64_t> acknowledged) {
    QByteArray request = "POST " + url.path(QUrl::FullyEncoded).toLatin1();
    if (url.path().isEmpty()) request += '/';
    if (url.hasQuery()) request += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    request += " HTTP/1.1\r\nHost: " + speedtestUploadHostField(url) + "\r\n";
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
    const auto bodySize = static_cast<std::int64_t>(body.size());
    request += body;
    if (!acknowledged) acknowledged = std::make_shared<std::int64_t>(0);

    // A kept connection the server has closed in the meantime gets one more try on a new one.
    for (int attempts = 0;; ++attempts) {
        const bool reused = socket_ && socket_->state() == QAbstractSocket::ConnectedState;
        Reply reply;
        *acknowledged = 0;
        const Outcome outcome = co_await attempt(url, request, bodySize, replyLimit, idleLimit, wholeLimit, reply,
                                                 *acknowledged, token);
        switch (outcome) {
            case Outcome::Replied: co_return reply;
            case Outcome::Cancelled: drop(); throw CancelledError();
            case Outcome::Stalled: drop(); throw SpeedtestNetworkError("测速请求超时");
            case Outcome::Ceiling: drop(); throw SpeedtestRequestCeiling("测速请求超时");
            case Outcome::ClosedUnanswered:
                drop();
                if (reused && attempts == 0) continue;
                throw SpeedtestNetworkError("测速请求失败");
            case Outcome::Failed: drop(); throw SpeedtestNetworkError("测速请求失败");
        }
    }
}

QCoro::Task<SpeedtestUploadConnection::Outcome> SpeedtestUploadConnection::attempt(
    const QUrl& url, const QByteArray& request, std::int64_t bodySize, std::int64_t replyLimit, Nanoseconds idleLimit,
    Nanoseconds wholeLimit, Reply& reply, std::int64_t& acknowledged, CancelToken token) {
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    const int port = speedtestUploadDefaultPort(url);
    if (socket_ &&
        (socket_->state() != QAbstractSocket::ConnectedState || scheme != scheme_ || host != host_ || port != port_)) {
        drop();
    }
    const bool fresh = !socket_;
    if (fresh) {
        if (scheme == QLatin1String("https"))
            socket_ = std::make_unique<QSslSocket>();
        else
            socket_ = std::make_unique<QTcpSocket>();
        // Qt reads without bound unless told; a reply is never larger than this.
        socket_->setReadBufferSize(speedtestUploadReadBuffer);
        scheme_ = scheme;
        host_ = host;
        port_ = port;
    }
    QTcpSocket* const socket = socket_.get();

    QObject receiver;
    OneShot<Outcome> ended(Outcome::Cancelled);
    // Bytes moving restart the first; nothing restarts the second.
    Deadline<Outcome> idle(sleeper_, idleLimit, ended, Outcome::Stalled);
    Deadline<Outcome> whole(sleeper_, wholeLimit, ended, Outcome::Ceiling);
    SpeedtestUploadReplyReader reader(replyLimit);

    // What the peer had acknowledged of the connection before this request.
    std::optional<std::int64_t> acknowledgedBefore;
    const std::int64_t headSize = static_cast<std::int64_t>(request.size()) - bodySize;
    // Follows the body's acknowledged bytes; true when they grew.
    const auto follow = [&, socket] {
        if (!acknowledgedBefore) return false;
        const std::optional<std::int64_t> now = speedtestUploadAcknowledged(*socket);
        if (!now) return false;
        const std::int64_t body = std::clamp<std::int64_t>(*now - *acknowledgedBefore - headSize, 0, bodySize);
        if (body <= acknowledged) return false;
        acknowledged = body;
        return true;
    };
    const auto send = [socket, &request, &acknowledgedBefore] {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        acknowledgedBefore = speedtestUploadAcknowledged(*socket);
        socket->write(request);
    };
    const auto settle = [&](SpeedtestUploadReplyReader::State state) {
        if (state == SpeedtestUploadReplyReader::State::NeedMore) return;
        reply.status = reader.status();
        reply.received = reader.received();
        reply.overflowed = reader.overflowed();
        reply.body = reader.body();
        if (state == SpeedtestUploadReplyReader::State::Done && reader.spent()) drop();
        ended.resolve(state == SpeedtestUploadReplyReader::State::Done ? Outcome::Replied : Outcome::Failed);
    };
    // Each handler decides `ended` last: that may resume the coroutine and end this frame.
    const auto read = [&, socket] {
        const QByteArray data = socket->readAll();
        if (data.isEmpty()) return;
        idle.restart();
        settle(reader.feed(data));
    };
    const auto closed = [&] {
        const auto state = reader.close();
        if (state == SpeedtestUploadReplyReader::State::NeedMore)
            ended.resolve(Outcome::ClosedUnanswered);
        else
            settle(state);
    };
    QObject::connect(socket, &QIODevice::readyRead, &receiver, read);
    QObject::connect(socket, &QIODevice::bytesWritten, &receiver, [&] {
        follow();
        idle.restart();
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &receiver, [&, socket](QAbstractSocket::SocketError) {
        if (ended.isDecided()) return;
        // What came before the end is read first; the disconnection then follows.
        if (socket->bytesAvailable() > 0 && socket->state() == QAbstractSocket::ConnectedState) {
            read();
            return;
        }
        closed();
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, &receiver, [&] {
        if (!ended.isDecided()) closed();
    });
    if (fresh) {
        if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
            QObject::connect(tls, &QSslSocket::encrypted, &receiver, send);
            tls->connectToHostEncrypted(host, static_cast<quint16>(port));
        } else {
            QObject::connect(socket, &QAbstractSocket::connected, &receiver, send);
            socket->connectToHost(host, static_cast<quint16>(port));
        }
    } else {
        send();
    }
    // The system takes the body long before the line has carried it: what
    // the peer acknowledges is the line's progress.
    const CancelSource polling;
    struct StopPolling {
        CancelSource source;
        ~StopPolling() { source.cancel(); }
    } stopPolling{polling};
    (void)speedtestUploadPoll(sleeper_, progressInterval, polling.token(), [&] {
        if (!ended.isDecided() && follow()) idle.restart();
    });
    // A handler that dropped the socket left it to a deferred delete, which
    // may have run before this resumes.
    const QPointer<QTcpSocket> alive(socket);
    const Outcome outcome = co_await ended.wait(std::move(token));
    polling.cancel();
    idle.cancel();
    whole.cancel();
    // The last word on the body, also for a request cut short.
    if (alive && alive->state() == QAbstractSocket::ConnectedState) follow();
    if (alive) QObject::disconnect(alive, nullptr, &receiver, nullptr);
    co_return outcome;
}

}  // namespace qiv
