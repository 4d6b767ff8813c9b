#include "VPNSystem/SpeedTest/UDPSocketDatagramOpener.h"

#include "CoreKit/Async/Deadline.h"
#include "DomainKit/SpeedTest/SpeedtestExecutionError.h"

#include <QtCore/QTimer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace qiv {
namespace {

enum class UDPSocketOpenOutcome { Ready, Failed };

// Datagrams read at one wake-up: a flood from the echo address then only
// delays the event loop by this many reads before its other work goes on.
constexpr int udpSocketReadsPerTurn = 64;

// The socket connected to the echo service. Received datagrams go to the
// stream from readyRead; an error once connected ends the stream only.
class UDPSocketDatagramChannel final : public SpeedtestDatagramChannel {
public:
    UDPSocketDatagramChannel() : socket_(std::make_unique<QUdpSocket>()) {}
    ~UDPSocketDatagramChannel() override { close(); }

    QUdpSocket& socket() { return *socket_; }

    // Called once the socket is connected.
    void startReceiving() {
        QObject::connect(socket_.get(), &QUdpSocket::readyRead, socket_.get(), [this] { readPending(true); });
        QObject::connect(socket_.get(), &QUdpSocket::errorOccurred, socket_.get(),
                         [stream = stream_] { stream.finish(); });
        readPending(false);
    }

    QCoro::Task<void> send(Bytes datagram) override {
        if (closed_) throw SpeedtestExecutionError();
        const auto size = static_cast<qint64>(datagram.size());
        if (socket_->write(reinterpret_cast<const char*>(datagram.data()), size) != size)
            throw SpeedtestExecutionError();
        co_return;
    }

    AsyncStream<Bytes> datagrams() const override { return stream_; }

    void close() override {
        if (!closed_) {
            closed_ = true;
            socket_->disconnect();
            socket_->abort();
        }
        stream_.finish();
    }

private:
    void readPending(bool signalled) {
        // The reader has let the stream go: nothing more is read.
        if (closed_ || stream_.isTerminated()) return;
        // Everything is read at each readiness, so one with nothing to read
        // is the system's error for an earlier datagram (the port refused
        // it), which Qt takes without a word: the receiving ends there.
        // A later turn that read the last datagram may leave a readiness
        // already seen by the loop with nothing to read: that one is no error.
        if (!socket_->hasPendingDatagrams()) {
            const bool lateReadiness = signalled && std::exchange(drainedLate_, false);
            if (!lateReadiness && (signalled || pendingSocketError() != 0)) stream_.finish();
            return;
        }
        drainedLate_ = false;
        for (int read = 0; read < udpSocketReadsPerTurn; ++read) {
            if (closed_ || stream_.isTerminated()) return;
            if (!socket_->hasPendingDatagrams()) {
                drainedLate_ = !signalled;
                return;
            }
            const QNetworkDatagram datagram = socket_->receiveDatagram();
            const QByteArray data = datagram.data();
            // An empty datagram is nothing to count.
            if (data.isEmpty()) continue;
            stream_.yield(Bytes(data.begin(), data.end()));
        }
        // The rest on a later turn, after what else waits; not signalled, so
        // nothing left then is no error.
        if (!continuing_) {
            continuing_ = true;
            QTimer::singleShot(0, socket_.get(), [this] {
                continuing_ = false;
                readPending(false);
            });
        }
    }

    int pendingSocketError() const {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        return error;
    }

    std::unique_ptr<QUdpSocket> socket_;
    AsyncStream<Bytes> stream_{AsyncStream<Bytes>::Buffering::unbounded()};
    bool closed_ = false;
    bool continuing_ = false;
    bool drainedLate_ = false;
};

}  // namespace

QCoro::Task<std::shared_ptr<SpeedtestDatagramChannel>> UDPSocketDatagramOpener::open(std::string host,
                                                                                     std::int64_t port,
                                                                                     CancelToken token) {
    if (port < 0 || port > 65535) throw SpeedtestExecutionError();
    auto channel = std::make_shared<UDPSocketDatagramChannel>();
    QUdpSocket& socket = channel->socket();
    OneShot<UDPSocketOpenOutcome> opened(UDPSocketOpenOutcome::Failed);
    const auto ready =
        QObject::connect(&socket, &QUdpSocket::connected, [opened] { opened.resolve(UDPSocketOpenOutcome::Ready); });
    const auto failed = QObject::connect(&socket, &QUdpSocket::errorOccurred,
                                         [opened] { opened.resolve(UDPSocketOpenOutcome::Failed); });
    socket.connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    // A cancelled wait decides with the fallback: the open failed.
    const UDPSocketOpenOutcome outcome =
        co_await withDeadline(sleeper_, readyTimeout_, opened, UDPSocketOpenOutcome::Failed, std::move(token));
    QObject::disconnect(ready);
    QObject::disconnect(failed);
    if (outcome != UDPSocketOpenOutcome::Ready || socket.state() != QAbstractSocket::ConnectedState) {
        channel->close();
        throw SpeedtestExecutionError();
    }
    channel->startReceiving();
    co_return channel;
}

}  // namespace qiv
