#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace qiv {
namespace {

constexpr char raiseLine[] = "raise\n";
constexpr char doneLine[] = "ok\n";
// Longer than any line of ours; a peer that sends more is not one of us.
constexpr qint64 longestLine = 64;

enum class Answer { None, Raised, Unreachable, TimedOut };

// This user's own folder, which nobody else can write into: a folder (not a
// link) of the user's, closed to group and others.
bool instanceFolderIsPrivate(const QString& folder) {
    struct stat attributes {};
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &attributes) != 0) return false;
    return S_ISDIR(attributes.st_mode) && attributes.st_uid == ::geteuid() && (attributes.st_mode & 077) == 0;
}

// `folder` made 0700 when missing, when it then is private.
bool instanceFolderMade(const QString& folder) {
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) return false;
    return instanceFolderIsPrivate(folder);
}

// Whether a socket named `name` in `folder` fits an address of a local
// socket; a longer one could not be listened on (a long TMPDIR, say). Qt
// listens on paths two bytes shorter than the address holds.
bool instanceSocketFits(const QString& folder, const QString& name) {
    constexpr auto longest = sizeof(sockaddr_un::sun_path) - 2;
    return std::size_t(QFile::encodeName(QDir(folder).filePath(name)).size()) <= longest;
}

// A file at `path` of another user, or of a kind other than `type`; false when there is none.
bool instanceFileIsForeign(const QString& path, mode_t type) {
    struct stat attributes {};
    if (::lstat(QFile::encodeName(path).constData(), &attributes) != 0) return false;
    return attributes.st_uid != ::geteuid() || (attributes.st_mode & S_IFMT) != type;
}

bool instancePeerIsSelf(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    Q_ASSERT(options_.sleeper != nullptr);
    const QString folder = options_.folder.isEmpty() ? privateFolder(options_.name) : options_.folder;
    if (folder.isEmpty()) {
        qCWarning(Log::app()) << "没有只属于本用户的文件夹可放单实例锁，本次不检查是否已在运行";
        return;
    }
    base_ = QDir(folder).filePath(options_.name + QLatin1Char('-') + QString::number(::getuid()));
}

QString SingleInstanceGuard::privateFolder(const QString& name) {
    const QString uid = QString::number(::getuid());
    const QString socketName = name + QLatin1Char('-') + uid + QStringLiteral(".socket");
    // Never the shared temporary folder itself: another user could plant a lock or a socket there.
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        instanceFolderIsPrivate(runtime) && instanceSocketFits(runtime, socketName))
        return runtime;
    // The temporary folder; when its path is too long for a socket, the system's own.
    for (const QString& temporary : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        const QString own = temporary + QStringLiteral("/qiv-browser-") + uid;
        if (!instanceSocketFits(own, socketName)) continue;
        if (instanceFolderMade(own)) return own;
        break;
    }
    // The name in the temporary folder is taken by someone else: the user's own cache folder.
    if (const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        !cache.isEmpty() && QDir().mkpath(cache)) {
        const QString fallback = cache + QStringLiteral("/qiv-browser");
        if (instanceSocketFits(fallback, socketName) && instanceFolderMade(fallback)) return fallback;
    }
    return {};
}

SingleInstanceGuard::~SingleInstanceGuard() {
    lifetime_.end();
    if (server_ != nullptr) server_->close();
}

QString SingleInstanceGuard::lockPath() const {
    return base_ + QStringLiteral(".lock");
}
QString SingleInstanceGuard::socketPath() const {
    return base_ + QStringLiteral(".socket");
}

QCoro::Task<SingleInstanceGuard::Claim> SingleInstanceGuard::claim() {
    const auto alive = lifetime_.watch();
    if (server_ != nullptr) co_return Claim::Primary;
    // Better two copies than none: nowhere safe to meet means this one runs unguarded.
    if (base_.isEmpty()) co_return Claim::Primary;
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
    // Another user's lock says nothing about this user's application.
    if (instanceFileIsForeign(lockPath(), S_IFREG)) {
        if (::unlink(QFile::encodeName(lockPath()).constData()) != 0) return false;
        qCWarning(Log::app()) << "单实例锁属于其他用户，已移除" << lockPath();
    }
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
        if (!instancePeerIsSelf(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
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
    // Only a socket file of this user's is asked, and only a peer of this user's is believed.
    if (instanceFileIsForeign(socketPath(), S_IFSOCK)) co_return false;
    QLocalSocket socket;
    OneShot<Answer> answer(Answer::None);
    connect(&socket, &QLocalSocket::connected, &socket, [&socket, answer] {
        if (!instancePeerIsSelf(socket.socketDescriptor())) {
            answer.resolve(Answer::Unreachable);
            socket.abort();
            return;
        }
        socket.write(raiseLine);
    });
    connect(&socket, &QLocalSocket::readyRead, &socket, [&socket, answer] {
        if (!socket.canReadLine()) return;
        answer.resolve(socket.readLine(longestLine) == doneLine ? Answer::Raised : Answer::Unreachable);
    });
    connect(&socket, &QLocalSocket::errorOccurred, &socket, [answer] { answer.resolve(Answer::Unreachable); });
    socket.connectToServer(socketPath());
    const Answer result =
        co_await withDeadline<Answer>(*options_.sleeper, options_.handOverTime, answer, Answer::TimedOut);
    co_return result == Answer::Raised;
}

}  // namespace qiv
