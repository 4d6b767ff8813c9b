#include "VPNSystem/SpeedTest/SpeedtestUploadConnection.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "VPNSystem/SpeedTest/HTTPSpeedtestTransport.h"

#include <QtCore/QPointer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <optional>

namespace qiv {
namespace {

// A reply head longer than this is no answer of an upload route.
constexpr qsizetype speedtestUploadHeadLimit = 16 * 1024;

QByteArray speedtestUploadHostField(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() >= 0) host += ':' + QByteArray::number(url.port());
    return host;
}

int speedtestUploadDefaultPort(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// The reply read so far; the body framed by Content-Length, chunks, or the
// end of the connection.
struct SpeedtestUploadReplyReader {
    enum class Framing { Length, Chunked, UntilClose };
    enum class State { Reading, Done, Malformed };

    std::int64_t limit = 0;
    QByteArray buffer;
    bool headRead = false;
    Framing framing = Framing::UntilClose;
    std::int64_t length = 0;
    bool closes = false;
    int status = 0;

    // Reads what has come; the reply's status and body go into `reply`.
    State feed(SpeedtestUploadConnection::Reply& reply) {
        if (!headRead) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return buffer.size() > speedtestUploadHeadLimit ? State::Malformed : State::Reading;
            if (!readHead(buffer.left(end))) return State::Malformed;
            buffer.remove(0, end + 4);
            headRead = true;
            reply.status = status;
            // Informational answers (100 Continue) come before the real one.
            if (status >= 100 && status < 200) {
                headRead = false;
                return feed(reply);
            }
            if (status == 204 || status == 304) return State::Done;
        }
        switch (framing) {
            case Framing::Length: return take(reply, std::min<std::int64_t>(length, buffer.size()), length);
            case Framing::UntilClose: return take(reply, buffer.size(), -1);
            case Framing::Chunked: return chunks(reply);
        }
        return State::Malformed;
    }

private:
    bool readHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray statusLine = lines.value(0).trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.")) return false;
        bool ok = false;
        status = parts[1].toInt(&ok);
        if (!ok || parts[1].size() != 3) return false;
        closes = parts[0] == "HTTP/1.0";
        framing = Framing::UntilClose;
        std::optional<std::int64_t> announced;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return false;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                const qint64 size = value.toLongLong(&ok);
                if (!ok || size < 0 || (announced && *announced != size)) return false;
                announced = size;
            } else if (name == "transfer-encoding") {
                if (value.toLower() != "chunked") return false;
                framing = Framing::Chunked;
            } else if (name == "connection") {
                const QByteArray token = value.toLower();
                if (token == "close") closes = true;
                if (token == "keep-alive") closes = false;
            }
        }
        if (framing == Framing::Chunked && announced) return false;
        if (framing != Framing::Chunked && announced) {
            framing = Framing::Length;
            length = *announced;
        }
        if (framing == Framing::UntilClose) closes = true;
        return true;
    }

    // Moves `count` buffered bytes into the body; done once `whole` have come
    // (never for a body that ends with the connection).
    State take(SpeedtestUploadConnection::Reply& reply, std::int64_t count, std::int64_t whole) {
        const std::int64_t room = limit - reply.received;
        if (count > room) {
            reply.body.append(buffer.constData(), static_cast<qsizetype>(std::max<std::int64_t>(room, 0)));
            reply.received = limit + 1;
            reply.overflowed = true;
            return State::Done;
        }
        reply.body.append(buffer.constData(), static_cast<qsizetype>(count));
        reply.received += count;
        buffer.remove(0, static_cast<qsizetype>(count));
        if (whole >= 0) {
            length -= count;
            if (length == 0) return State::Done;
        }
        return State::Reading;
    }

    State chunks(SpeedtestUploadConnection::Reply& reply) {
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n");
            if (lineEnd < 0) return buffer.size() > speedtestUploadHeadLimit ? State::Malformed : State::Reading;
            bool ok = false;
            const qint64 size = buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) return State::Malformed;
            if (size == 0) {
                // Trailer fields up to the blank line.
                const qsizetype end = buffer.indexOf("\r\n\r\n", lineEnd);
                if (end < 0) return State::Reading;
                buffer.remove(0, end + 4);
                return State::Done;
            }
            if (reply.received + size > limit) {
                reply.received = limit + 1;
                reply.overflowed = true;
                return State::Done;
            }
            if (buffer.size() < lineEnd + 2 + size + 2) return State::Reading;
            if (buffer.mid(lineEnd + 2 + size, 2) != "\r\n") return State::Malformed;
            reply.body.append(buffer.constData() + lineEnd + 2, static_cast<qsizetype>(size));
            reply.received += size;
            buffer.remove(0, lineEnd + 2 + size + 2);
        }
    }
};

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
    Nanoseconds idleLimit, CancelToken token) {
    QByteArray request = "POST " + url.path(QUrl::FullyEncoded).toLatin1();
    if (url.path().isEmpty()) request += '/';
    if (url.hasQuery()) request += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    request += " HTTP/1.1\r\nHost: " + speedtestUploadHostField(url) + "\r\n";
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
    request += body;

    // A kept connection the server has closed in the meantime gets one more try on a new one.
    for (int attempts = 0;; ++attempts) {
        const bool reused = socket_ && socket_->state() == QAbstractSocket::ConnectedState;
        Reply reply;
        const Outcome outcome = co_await attempt(url, request, replyLimit, idleLimit, reply, token);
        switch (outcome) {
            case Outcome::Replied: co_return reply;
            case Outcome::Cancelled: drop(); throw CancelledError();
            case Outcome::Stalled: drop(); throw SpeedtestNetworkError("测速请求超时");
            case Outcome::ClosedUnanswered:
                drop();
                if (reused && attempts == 0) continue;
                throw SpeedtestNetworkError("测速请求失败");
            case Outcome::Failed: drop(); throw SpeedtestNetworkError("测速请求失败");
        }
    }
}

QCoro::Task<SpeedtestUploadConnection::Outcome> SpeedtestUploadConnection::attempt(const QUrl& url,
                                                                                   const QByteArray& request,
                                                                                   std::int64_t replyLimit,
                                                                                   Nanoseconds idleLimit, Reply& reply,
                                                                                   CancelToken token) {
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
        scheme_ = scheme;
        host_ = host;
        port_ = port;
    }
    QTcpSocket* const socket = socket_.get();

    QObject receiver;
    OneShot<Outcome> ended(Outcome::Cancelled);
    Deadline<Outcome> deadline(sleeper_, idleLimit, ended, Outcome::Stalled);
    SpeedtestUploadReplyReader reader;
    reader.limit = replyLimit;
    bool answered = false;

    const auto send = [socket, &request] {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write(request);
    };
    // Each handler decides `ended` last: that may resume the coroutine and end this frame.
    const auto read = [&, socket] {
        const QByteArray data = socket->readAll();
        if (data.isEmpty()) return;
        answered = true;
        deadline.restart();
        reader.buffer.append(data);
        const auto state = reader.feed(reply);
        if (state == SpeedtestUploadReplyReader::State::Malformed) {
            ended.resolve(Outcome::Failed);
        } else if (state == SpeedtestUploadReplyReader::State::Done) {
            if (reader.closes || reply.overflowed || !reader.buffer.isEmpty()) drop();
            ended.resolve(Outcome::Replied);
        }
    };
    const auto closed = [&] {
        const bool untilClose = reader.headRead && reader.framing == SpeedtestUploadReplyReader::Framing::UntilClose;
        if (untilClose) {
            drop();
            ended.resolve(Outcome::Replied);
        } else {
            ended.resolve(answered ? Outcome::Failed : Outcome::ClosedUnanswered);
        }
    };
    QObject::connect(socket, &QIODevice::readyRead, &receiver, read);
    QObject::connect(socket, &QIODevice::bytesWritten, &receiver, [&] { deadline.restart(); });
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
    // A handler that dropped the socket left it to a deferred delete, which
    // may have run before this resumes.
    const QPointer<QTcpSocket> alive(socket);
    const Outcome outcome = co_await ended.wait(std::move(token));
    deadline.cancel();
    if (alive) QObject::disconnect(alive, nullptr, &receiver, nullptr);
    co_return outcome;
}

}  // namespace qiv
