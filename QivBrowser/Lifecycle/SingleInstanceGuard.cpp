#include "QivBrowser/Lifecycle/SingleInstanceGuard.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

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
    if (!folder.isEmpty()) {
        base_ = QDir(folder).filePath(options_.name + QLatin1Char('-') + QString::number(::getuid()));
    }
    if (!options_.profileFolder.isEmpty()) {
        QDir().mkpath(options_.profileFolder);
        profileLockPath_ = QDir(options_.profileFolder).filePath(options_.name + QStringLiteral(".lock"));
    }
    if (base_.isEmpty()) {
        qCWarning(Log::app()) << "没有只属于本用户的文件夹可放单实例锁与套接字，之后的启动无法唤起本实例";
    }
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
    for (int descriptor : {userLock_, profileLock_, profileFolderLock_}) {
        if (descriptor >= 0) ::close(descriptor);
    }
}

QString SingleInstanceGuard::lockPath() const {
    return base_.isEmpty() ? QString() : base_ + QStringLiteral(".lock");
}
QString SingleInstanceGuard::socketPath() const {
    return base_.isEmpty() ? QString() : base_ + QStringLiteral(".socket");
}
QString SingleInstanceGuard::profileLockPath() const {
    return profileLockPath_;
}

QCoro::Task<SingleInstanceGuard::Claim> SingleInstanceGuard::claim() {
    const auto alive = lifetime_.watch();
    if (claimed_) co_return Claim::Primary;
    std::chrono::milliseconds waited{0};
    Claim refused = Claim::Failed;
    for (;;) {
        // The user's lock, where there is a place to meet: its holder is asked to come forward.
        const Lock user = base_.isEmpty() ? Lock::Unusable : tryTakeLock(lockPath(), userLock_, Stranger::Replaced);
        if (user == Lock::Held) {
            if (co_await askHolder()) co_return Claim::HandedOver;
            refused = Claim::Failed;
        } else {
            // Better two copies than none where nothing can be locked; never two on one profile.
            const Lock profile = profileLockPath_.isEmpty() ? Lock::Unusable : tryTakeProfile();
            if (profile != Lock::Held) {
                claimed_ = true;
                if (profile == Lock::Unusable && user == Lock::Unusable) {
                    qCWarning(Log::app()) << "没有可用的单实例锁，本次不检查是否已在运行";
                }
                if (user == Lock::Taken) listen();
                co_return Claim::Primary;
            }
            // Another copy runs on this profile, and cannot be reached from here.
            if (userLock_ >= 0) {
                ::close(userLock_);
                userLock_ = -1;
            }
            refused = Claim::Unreachable;
        }
        if (!alive) co_return Claim::Failed;
        if (waited >= options_.handOverTime) break;
        // The holder may still be starting, or quitting: try again a little later.
        co_await options_.sleeper->sleep(options_.retryInterval);
        if (!alive) co_return Claim::Failed;
        waited += options_.retryInterval;
    }
    qCWarning(Log::app()).noquote() << failureText(refused);
    co_return refused;
}

std::optional<int> SingleInstanceGuard::endOfLaunch(Claim claim) {
    switch (claim) {
        case Claim::Primary: return std::nullopt;
        case Claim::HandedOver: return 0;
        case Claim::Failed:
        case Claim::Unreachable: break;
    }
    std::fprintf(stderr, "%s\n", failureText(claim).toUtf8().constData());
    return 1;
}

QString SingleInstanceGuard::failureText(Claim claim) {
    switch (claim) {
        case Claim::Failed: return QStringLiteral("Qiv浏览器已在运行，但没有响应");
        case Claim::Unreachable:
            return QStringLiteral(
                "Qiv浏览器已在使用这份用户资料运行，但无法唤起它的窗口。请从任务栏或系统托盘切换到它");
        case Claim::Primary:
        case Claim::HandedOver: break;
    }
    return {};
}

// The lock belongs to the open file, not to the path: the kernel lets it go
// when the file is closed or the process ends, however it ends, so a copy
// that crashed never keeps a later launch out.
SingleInstanceGuard::Lock SingleInstanceGuard::tryTakeLock(const QString& lockFile, int& held, Stranger stranger) {
    if (held >= 0) return Lock::Taken;
    const QByteArray path = QFile::encodeName(lockFile);
    // A folder, a link or the like where the lock file belongs: nothing of a copy of ours made it.
    const auto strange = [&] {
        struct stat named {};
        return ::lstat(path.constData(), &named) == 0 && !S_ISREG(named.st_mode);
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (stranger == Stranger::Holds && strange()) {
            qCWarning(Log::app()) << "单实例锁的位置不是普通文件，按已被占用处理" << lockFile;
            return Lock::Held;
        }
        // Another user's lock says nothing about this user's application.
        if (instanceFileIsForeign(lockFile, S_IFREG)) {
            if (::unlink(path.constData()) != 0) return Lock::Unusable;
            qCWarning(Log::app()) << "单实例锁属于其他用户，已移除" << lockFile;
        }
        // Never blocks on what is no regular file; a lock file that cannot be
        // written (in a folder that cannot be either) is locked all the same.
        constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
        int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0600);
        if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            descriptor = ::open(path.constData(), O_RDONLY | flags);
        if (descriptor < 0) {
            if (stranger == Stranger::Holds && strange()) continue;
            qCWarning(Log::app()) << "无法打开单实例锁" << lockFile;
            return Lock::Unusable;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            return error == EWOULDBLOCK ? Lock::Held : Lock::Unusable;
        }
        // Still the file at the path, and this user's: another launch may
        // have replaced a foreign one in between.
        struct stat opened {};
        struct stat named {};
        if (::fstat(descriptor, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && opened.st_uid == ::geteuid() &&
            S_ISREG(opened.st_mode)) {
            held = descriptor;
            return Lock::Taken;
        }
        ::close(descriptor);
    }
    if (stranger == Stranger::Holds && strange()) return Lock::Held;
    return Lock::Unusable;
}

// The folder is locked itself first: it needs no writing, and cannot be
// deleted or replaced while its holder runs as a file in it can. The lock
// file beside it keeps out a copy that locks only that.
SingleInstanceGuard::Lock SingleInstanceGuard::tryTakeProfile() {
    Lock folder = Lock::Taken;
    if (profileFolderLock_ < 0) {
        folder = Lock::Unusable;
        const int descriptor =
            ::open(QFile::encodeName(options_.profileFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat attributes {};
        // Only a folder of this user's says anything about this user's copies.
        if (descriptor >= 0 && ::fstat(descriptor, &attributes) == 0 && attributes.st_uid == ::geteuid()) {
            if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
                profileFolderLock_ = descriptor;
                folder = Lock::Taken;
            } else if (errno == EWOULDBLOCK) {
                folder = Lock::Held;
            }
        }
        if (profileFolderLock_ < 0 && descriptor >= 0) ::close(descriptor);
        if (folder == Lock::Held) return Lock::Held;
    }
    const Lock file = tryTakeLock(profileLockPath_, profileLock_, Stranger::Holds);
    if (file == Lock::Held) {
        if (profileFolderLock_ >= 0) ::close(profileFolderLock_);
        profileFolderLock_ = -1;
        return Lock::Held;
    }
    return folder == Lock::Taken || file == Lock::Taken ? Lock::Taken : Lock::Unusable;
}

void SingleInstanceGuard::listen() {
    // Holding the lock, a socket file still there was left by a process that died.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        // The locks are held all the same: this copy runs, and a later one says it gets no answer.
        qCWarning(Log::app()) << "单实例套接字无法监听" << server_->errorString();
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::answer);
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
