#include "QivTunnel/Protocol/TunnelFrameChannel.h"

#include <QtCore/QPointer>

namespace qiv {
namespace {

// Reads in bounded steps, so a flood waits in the kernel, not in our memory.
constexpr qint64 readBufferBytes = 256 * 1024;

QString describe(const TunnelFrameError& error) {
    switch (error.kind()) {
        case TunnelFrameError::Kind::Oversized: return QStringLiteral("帧过大");
        case TunnelFrameError::Kind::Malformed: return QStringLiteral("帧格式不对");
        case TunnelFrameError::Kind::Truncated: return QStringLiteral("帧不完整");
        case TunnelFrameError::Kind::TooSlow: return QStringLiteral("帧超时");
    }
    return QStringLiteral("帧错误");
}

// Holds copies only; ends quietly when the channel is gone or the timer stopped.
QCoro::Task<void> expire(Sleeper& sleeper, Nanoseconds limit, CancelToken token, QPointer<TunnelFrameChannel> channel) {
    if (co_await sleeper.sleepQuietly(limit, token) != SleepOutcome::Elapsed) co_return;
    if (channel && !token.isCancelled()) {
        channel->close(describe(TunnelFrameError(TunnelFrameError::Kind::TooSlow, "")));
    }
}

}  // namespace

TunnelFrameChannel::TunnelFrameChannel(QLocalSocket* socket, Sleeper& sleeper, Limits limits, QObject* parent)
    : QObject(parent), socket_(socket), sleeper_(sleeper), limits_(limits), reader_(limits.maxFrameBytes) {
    socket_->setParent(this);
    socket_->setReadBufferSize(readBufferBytes);
}

TunnelFrameChannel::~TunnelFrameChannel() {
    frameTimer_.cancel();
}

void TunnelFrameChannel::start() {
    if (started_) return;
    started_ = true;
    connect(socket_, &QLocalSocket::readyRead, this, &TunnelFrameChannel::readAvailable);
    connect(socket_, &QLocalSocket::disconnected, this, &TunnelFrameChannel::peerGone);
    // What came before the start (a last frame of a peer already gone included) counts.
    readAvailable();
    if (open_ && socket_->state() != QLocalSocket::ConnectedState) peerGone();
}

void TunnelFrameChannel::peerGone() {
    if (!open_) return;
    readAvailable();
    if (!open_) return;
    try {
        reader_.finish();
        close(QStringLiteral("对方已断开"));
    } catch (const TunnelFrameError& error) {
        close(describe(error));
    }
}

void TunnelFrameChannel::readAvailable() {
    QPointer<TunnelFrameChannel> self(this);
    while (open_ && socket_->bytesAvailable() > 0) {
        reader_.append(socket_->read(readBufferBytes));
        bool completed = false;
        try {
            while (auto message = reader_.next()) {
                completed = true;
                Q_EMIT received(*message);
                if (!self || !open_) return;
            }
        } catch (const TunnelFrameError& error) {
            close(describe(error));
            return;
        }
        if (!reader_.inFrame()) {
            stopFrameTimer();
        } else if (completed || !frameTimerRunning_) {
            // A new frame began: its own time counts from now.
            startFrameTimer();
        }
    }
}

void TunnelFrameChannel::startFrameTimer() {
    stopFrameTimer();
    frameTimer_ = CancelSource();
    frameTimerRunning_ = true;
    (void)expire(sleeper_, limits_.frameTime, frameTimer_.token(), QPointer<TunnelFrameChannel>(this));
}

void TunnelFrameChannel::stopFrameTimer() {
    if (!frameTimerRunning_) return;
    frameTimerRunning_ = false;
    frameTimer_.cancel();
}

bool TunnelFrameChannel::send(const QCborMap& message) {
    if (!open_) return false;
    QByteArray frame;
    try {
        frame = TunnelFrame::encode(message, limits_.maxFrameBytes);
    } catch (const TunnelFrameError&) {
        return false;
    }
    if (static_cast<std::size_t>(socket_->bytesToWrite() + frame.size()) > limits_.maxUnsentBytes) {
        close(QStringLiteral("对方不再读取"));
        return false;
    }
    return socket_->write(frame) == frame.size();
}

void TunnelFrameChannel::close(const QString& reason, bool flush) {
    if (!open_) return;
    open_ = false;
    stopFrameTimer();
    if (flush) {
        // Into the kernel now: the owner may delete the channel before the
        // socket's own buffer would have been written.
        socket_->flush();
        socket_->disconnectFromServer();
    } else {
        socket_->abort();
    }
    Q_EMIT closed(reason);
}

}  // namespace qiv
