#include "QivTunnel/Service/TunnelListener.h"

#include "CoreKit/Log.h"
#include "QivTunnel/Protocol/TunnelSocketSecurity.h"

#include <QtCore/QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace qiv {
namespace {

const QLoggingCategory& tunnelListenerCategory() {
    return Log::logger("tunnel-service");
}

QString describe(int error) {
    return QString::fromUtf8(std::strerror(error));
}

int openReserve() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

}  // namespace

TunnelListener::TunnelListener(std::filesystem::path path, QByteArray busyReply, Sleeper& sleeper, QObject* parent)
    : QObject(parent), path_(std::move(path)), busyReply_(std::move(busyReply)), sleeper_(sleeper) {}

TunnelListener::~TunnelListener() {
    close();
}

void TunnelListener::listen() {
    closed_ = false;
    if (reserve_ < 0) reserve_ = openReserve();
    const int fd = TunnelSocketSecurity::listenAt(path_);
    // Non-blocking: the loop below accepts until the backlog is empty.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::runtime_error("cannot listen on " + path_.string() + ": " + std::strerror(error));
    }
    fd_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TunnelListener::acceptPending);
}

void TunnelListener::close() {
    if (closed_) return;
    closed_ = true;
    stopNotifier(false);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
    }
    if (reserve_ >= 0) {
        ::close(reserve_);
        reserve_ = -1;
    }
}

void TunnelListener::stopNotifier(bool fromItsSignal) {
    if (!notifier_) return;
    notifier_->setEnabled(false);
    // Never from within its own signal: then disabled now, deleted later.
    if (fromItsSignal) notifier_.release()->deleteLater();
    notifier_.reset();
}

void TunnelListener::acceptPending() {
    bool first = true;
    while (fd_ >= 0 && !paused_) {
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        const bool woken = std::exchange(first, false);
        if (peer >= 0) {
            Q_EMIT accepted(peer);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN) {
            // Woken with nobody waiting: a socket shut down reads as ready
            // for ever, and takes no one.
            if (woken && hungUp()) relisten(ESHUTDOWN);
            return;
        }
        // That peer alone failed.
        if (error == EINTR || error == ECONNABORTED || error == EPROTO || error == EPERM) continue;
        if (error == EMFILE || error == ENFILE) {
            if (!refuseOneForWantOfDescriptors()) return;
            continue;
        }
        if (error == ENOBUFS || error == ENOMEM) {
            qCWarning(tunnelListenerCategory()).noquote() << QStringLiteral("暂时无法接受连接：%1").arg(describe(error));
            pauseThenResume();
            return;
        }
        relisten(error);
        return;
    }
}

bool TunnelListener::hungUp() const {
    pollfd state{fd_, POLLIN, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool TunnelListener::refuseOneForWantOfDescriptors() {
    if (reserve_ < 0) {
        qCWarning(tunnelListenerCategory()).noquote() << QStringLiteral("文件描述符已用尽，暂停接受连接");
        pauseThenResume();
        return false;
    }
    ::close(reserve_);
    reserve_ = -1;
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    const int error = errno;
    if (peer >= 0) {
        (void)::send(peer, busyReply_.constData(), static_cast<std::size_t>(busyReply_.size()),
                     MSG_DONTWAIT | MSG_NOSIGNAL);
        ::close(peer);
        qCWarning(tunnelListenerCategory()).noquote() << QStringLiteral("文件描述符已用尽，已拒绝一个连接");
    }
    reserve_ = openReserve();
    if (reserve_ < 0 || (peer < 0 && error != EAGAIN)) {
        pauseThenResume();
        return false;
    }
    // Without a descriptor accept fails before it looks for a peer: nobody
    // is waiting once the one freed finds none.
    return peer >= 0;
}

void TunnelListener::pauseThenResume() {
    if (paused_) return;
    paused_ = true;
    if (notifier_) notifier_->setEnabled(false);
    const auto alive = lifetime_.watch();
    [](TunnelListener* self, LifetimeGuard::Watch alive) -> QCoro::Task<void> {
        co_await self->sleeper_.sleepQuietly(retryAfter);
        if (!alive) co_return;
        self->paused_ = false;
        if (self->reserve_ < 0 && !self->closed_) self->reserve_ = openReserve();
        if (self->closed_) co_return;
        if (self->fd_ < 0) {
            self->relisten(0);
            co_return;
        }
        if (self->notifier_) self->notifier_->setEnabled(true);
        self->acceptPending();
    }(this, alive);
}

void TunnelListener::relisten(int error) {
    if (error != 0) {
        qCCritical(tunnelListenerCategory()).noquote()
            << QStringLiteral("监听套接字出错（%1），重新监听：%2").arg(describe(error), QString::fromStdString(path_));
    }
    stopNotifier(true);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    try {
        listen();
        qCInfo(tunnelListenerCategory()).noquote() << QStringLiteral("已重新监听：%1").arg(QString::fromStdString(path_));
    } catch (const std::exception& failure) {
        qCCritical(tunnelListenerCategory()).noquote()
            << QStringLiteral("无法重新监听，稍后再试：%1").arg(QString::fromUtf8(failure.what()));
        pauseThenResume();
    }
}

}  // namespace qiv
