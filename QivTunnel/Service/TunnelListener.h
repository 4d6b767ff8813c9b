#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <filesystem>
#include <memory>

class QSocketNotifier;

namespace qiv {

// One listening socket of the tunnel program, which never goes away while
// the program runs. It accepts by itself rather than through Qt's local
// server, which closes itself and deletes its socket file at the first
// failed accept (as when descriptors run out). A descriptor is kept in
// reserve: when none is left, it takes a waiting peer, sends it `busyReply`
// and closes it, so the backlog drains and the peer learns why. Other passing
// failures wait a moment (on the sleeper) and try again; a listening socket
// that fails for good is logged and listened again at its path. Lives on one
// thread; the sleeper must outlive it.
class TunnelListener : public QObject {
    Q_OBJECT

public:
    TunnelListener(std::filesystem::path path, QByteArray busyReply, Sleeper& sleeper, QObject* parent = nullptr);
    ~TunnelListener() override;

    // Listens at the path (a stale socket there is replaced). Throws std::runtime_error.
    void listen();
    // Stops listening and removes the socket file.
    void close();

    const std::filesystem::path& path() const { return path_; }
    bool isListening() const { return fd_ >= 0; }

    // How long a failure that may pass (no descriptors, no memory) pauses accepting.
    static constexpr Nanoseconds retryAfter = std::chrono::milliseconds(100);

Q_SIGNALS:
    // A connected peer; the descriptor is the receiver's to keep or close.
    void accepted(int descriptor);

private:
    void acceptPending();
    bool hungUp() const;
    // False when accepting should stop for now.
    bool refuseOneForWantOfDescriptors();
    void pauseThenResume();
    void relisten(int error);
    void stopNotifier(bool fromItsSignal);

    std::filesystem::path path_;
    QByteArray busyReply_;
    Sleeper& sleeper_;
    int fd_ = -1;
    int reserve_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool paused_ = false;
    bool closed_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
