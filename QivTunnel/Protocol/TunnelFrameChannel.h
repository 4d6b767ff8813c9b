#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "QivTunnel/Protocol/TunnelFrame.h"

#include <QtCore/QCborMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtNetwork/QLocalSocket>

#include <cstddef>
#include <cstdint>

namespace qiv {

// Messages over one connected local socket, for both ends. A frame that is
// oversized, malformed, cut off or slower than the frame time closes this
// connection only; so does a peer that stops reading while too much is unsent.
// Used on the thread the socket lives on. After closed(), delete it later
// (never from inside a slot of its own signals).
class TunnelFrameChannel : public QObject {
    Q_OBJECT

public:
    struct Limits {
        std::size_t maxFrameBytes = TunnelFrame::defaultMaxBytes;
        Nanoseconds frameTime = TunnelFrame::defaultFrameTime;
        // Unsent bytes allowed before the peer counts as stuck.
        std::size_t maxUnsentBytes = 4 * TunnelFrame::defaultMaxBytes;
    };

    // Adopts `socket` (connected); the sleeper times frames and must outlive the channel.
    TunnelFrameChannel(QLocalSocket* socket, Sleeper& sleeper, Limits limits, QObject* parent = nullptr);
    ~TunnelFrameChannel() override;

    // False when the channel is closed, the message is too large, or the peer is stuck (which closes it).
    bool send(const QCborMap& message);
    // Ends the connection; `flush` sends what is queued first. Emits closed() once.
    void close(const QString& reason, bool flush = false);
    bool isOpen() const { return open_; }

    // Starts reading. Separate from construction so the owner can connect first.
    void start();

Q_SIGNALS:
    void received(const QCborMap& message);
    void closed(const QString& reason);

private:
    void readAvailable();
    void peerGone();
    void startFrameTimer();
    void stopFrameTimer();

    QLocalSocket* socket_;
    Sleeper& sleeper_;
    Limits limits_;
    TunnelFrameReader reader_;
    bool open_ = true;
    bool started_ = false;
    CancelSource frameTimer_;
    bool frameTimerRunning_ = false;
};

}  // namespace qiv
