#include "QivBrowser/Lifecycle/QuitSignalSource.h"

#include "CoreKit/Log.h"

#include <QtCore/QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qiv {
namespace {

// The write end the handler uses; -1 while no source listens.
std::atomic<int> writeEnd{-1};
int readEnd = -1;

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending request; losing this byte changes nothing.
        (void)::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

constexpr int handledSignals[] = {SIGTERM, SIGINT};

}  // namespace

QuitSignalSource::QuitSignalSource(QObject* parent) : QObject(parent) {
    if (writeEnd.load() >= 0) {
        qCWarning(Log::app()) << "退出信号已有接收者";
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(Log::app()) << "无法创建退出信号管道";
        return;
    }
    readEnd = fds[0];
    writeEnd.store(fds[1]);
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignalSource::drain);
    for (int signalNumber : handledSignals) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction old {};
        if (::sigaction(signalNumber, &action, &old) == 0) previous_.emplace_back(signalNumber, old);
    }
    listening_ = true;
}

QuitSignalSource::~QuitSignalSource() {
    if (!listening_) return;
    for (auto& [signalNumber, old] : previous_) ::sigaction(signalNumber, &old, nullptr);
    const int fd = writeEnd.exchange(-1);
    delete notifier_;
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

void QuitSignalSource::drain() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(readEnd, bytes, sizeof bytes);
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) Q_EMIT received(bytes[i]);
    }
}

}  // namespace qiv
