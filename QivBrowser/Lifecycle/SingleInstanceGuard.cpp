#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Log.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <unistd.h>

namespace qiv {
namespace {

constexpr char raiseLine[] = "raise\n";
constexpr char doneLine[] = "ok\n";
// Longer than any line of ours; a peer that sends more is not one of us.
constexpr qint64 longestLine = 64;

enum class Answer { None, Raised, Unreachable, TimedOut };

QString defaultFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    Q_ASSERT(options_.sleeper != nullptr);
    const QString folder = options_.folder.isEmpty() ? defaultFolder() : options_.folder;
    base_ = QDir(folder).filePath(options_.name + QLatin1Char('-') + QString::number(::getuid()));
}

SingleInstanceGuard::~SingleInstanceGuard() {
    lifetime_.end();
    if (server_ != nullptr) server_->close();
}

QString SingleInstanceGuard::lockPath() const { return base_ + QStringLiteral(".lock"); }
QString SingleInstanceGuard::socketPath() const { return base_ + QStringLiteral(".socket"); }

QCoro::Task<SingleInstanceGuard::Claim> SingleInstanceGuard::claim() {
    const auto alive = lifetime_.watch();
    if (server_ != nullptr) co_return Claim::Primary;
    std::chrono::milliseconds waited{0};
    for (;;) {
        if (tryTakeLock()) co_return listen() ? Claim::Primary : Claim::Failed;
        if (co_await askHolder()) co_return Claim::HandedOver;
        if (!alive) co_return Claim::Failed;
        if (waited >= options_.handOverTime) break;
        // The holder may still be starting: ask again a little later.
        co_await options_.sleeper->sleep(options_.retryInterval);
        if (!alive) co_return Claim::Failed;
        waited += options_.retryInterval;
    }
    qCWarning(Log::app()) << "已有实例运行但没有应答";
    co_return Claim::Failed;
}

bool SingleInstanceGuard::tryTakeLock() {
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: only a holder that no longer runs gives it up.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            qCWarning(Log::app()) << "无法创建单实例锁" << lockPath();
        }
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

bool SingleInstanceGuard::listen() {
    // Holding the lock, a socket file still there was left by a process that died.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        qCWarning(Log::app()) << "单实例套接字无法监听" << server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::answer);
    return true;
}

void SingleInstanceGuard::answer() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            if (!peer->canReadLine()) {
                if (peer->bytesAvailable() > longestLine) peer->abort();
                return;
            }
            const QByteArray line = peer->readLine(longestLine);
            if (line != raiseLine) {
                peer->abort();
                return;
            }
            Q_EMIT raiseRequested();
            peer->write(doneLine);
            peer->disconnectFromServer();
        });
    }
}

QCoro::Task<bool> SingleInstanceGuard::askHolder() {
    QLocalSocket socket;
    OneShot<Answer> answer(Answer::None);
    connect(&socket, &QLocalSocket::connected, &socket, [&socket] { socket.write(raiseLine); });
    connect(&socket, &QLocalSocket::readyRead, &socket, [&socket, answer] {
        if (!socket.canReadLine()) return;
        answer.resolve(socket.readLine(longestLine) == doneLine ? Answer::Raised : Answer::Unreachable);
    });
    connect(&socket, &QLocalSocket::errorOccurred, &socket, [answer] { answer.resolve(Answer::Unreachable); });
    socket.connectToServer(socketPath());
    const Answer result = co_await withDeadline<Answer>(*options_.sleeper, options_.handOverTime, answer, Answer::TimedOut);
    co_return result == Answer::Raised;
}

}  // namespace qiv
