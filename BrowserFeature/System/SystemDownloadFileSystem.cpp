#include "BrowserFeature/System/SystemDownloadFileSystem.h"

#include "CoreKit/Desktop/FileManagerReveal.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtGui/QDesktopServices>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>

namespace qiv {
namespace {

// Longest owner mark read back; a download id is 36 bytes.
constexpr ssize_t longestMark = 256;

std::string localPath(const QUrl& url) {
    return QFile::encodeName(url.toLocalFile()).toStdString();
}

bool lstatRegular(const std::string& path, struct stat& st) {
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::int64_t> birthNanoseconds(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &sx) != 0 ||
        (sx.stx_mask & STATX_BTIME) == 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1'000'000'000 + sx.stx_btime.tv_nsec;
}

// ENOTSUP (no user attributes here), ENODATA and a mark changed between the
// two calls all read as no mark.
std::optional<std::string> ownerMark(const std::string& path) {
    const ssize_t length = ::lgetxattr(path.c_str(), SystemDownloadFileSystem::ownerAttribute, nullptr, 0);
    if (length < 1 || length > longestMark) return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(length), '\0');
    if (::lgetxattr(path.c_str(), SystemDownloadFileSystem::ownerAttribute, bytes.data(),
                    static_cast<std::size_t>(length)) != length) {
        return std::nullopt;
    }
    // Invalid sequences become the replacement character.
    return QString::fromUtf8(bytes).toStdString();
}

void setAttribute(int fd, const char* name, const std::optional<QUrl>& value) {
    if (!value) return;
    const QByteArray text = value->toString(QUrl::FullyEncoded).toUtf8();
    ::fsetxattr(fd, name, text.constData(), static_cast<std::size_t>(text.size()), 0);
}

QUrl folderOf(const QUrl& file) {
    return QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
}

}  // namespace

SystemDownloadFileSystem::SystemDownloadFileSystem(QDBusConnection bus, Opener opener)
    : bus_(std::move(bus)), opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void SystemDownloadFileSystem::setWorkingFile(const QUrl& destination, const QString& working, bool readOnly) {
    working_[destination.toLocalFile()] = Working{working, readOnly};
}

void SystemDownloadFileSystem::clearWorkingFile(const QUrl& destination) {
    working_.erase(destination.toLocalFile());
}

std::string SystemDownloadFileSystem::readPath(const QUrl& url) const {
    const auto found = working_.find(url.toLocalFile());
    if (found == working_.end()) return localPath(url);
    return QFile::encodeName(found->second.path).toStdString();
}

std::string SystemDownloadFileSystem::writePath(const QUrl& url) const {
    const auto found = working_.find(url.toLocalFile());
    if (found == working_.end() || found->second.readOnly) return localPath(url);
    return QFile::encodeName(found->second.path).toStdString();
}

QUrl SystemDownloadFileSystem::defaultDirectory() const {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) return QUrl::fromLocalFile(downloads);
    return QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Downloads"));
}

bool SystemDownloadFileSystem::fileExists(const QUrl& url) {
    const std::string path = localPath(url);
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::optional<BrowserFileIdentity> SystemDownloadFileSystem::identity(const QUrl& url) {
    const std::string path = readPath(url);
    struct stat st {};
    if (!lstatRegular(path, st)) return std::nullopt;
    BrowserFileIdentity identity;
    identity.volume = "dev:" + std::to_string(static_cast<std::uint64_t>(st.st_dev));
    identity.inode = static_cast<std::int64_t>(st.st_ino);
    identity.createdNanoseconds = birthNanoseconds(path);
    identity.marker = ownerMark(path);
    return identity;
}

std::optional<std::int64_t> SystemDownloadFileSystem::size(const QUrl& url) {
    struct stat st {};
    if (!lstatRegular(readPath(url), st)) return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

void SystemDownloadFileSystem::markOwner(const QUrl& url, const std::string& owner) {
    const std::string path = writePath(url);
    if (path.empty()) return;
    ::lsetxattr(path.c_str(), ownerAttribute, owner.data(), owner.size(), 0);
}

void SystemDownloadFileSystem::clearOwnerMark(const QUrl& url) {
    const std::string path = writePath(url);
    if (path.empty()) return;
    ::lremovexattr(path.c_str(), ownerAttribute);
}

bool SystemDownloadFileSystem::isUsableDirectory(const QUrl& url) {
    const std::string path = localPath(url);
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::int64_t> SystemDownloadFileSystem::availableCapacity(const QUrl& url) {
    const std::string path = localPath(url);
    struct statvfs vfs {};
    if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
    // What an unprivileged writer may use, not the root reserve.
    const auto blocks = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    if (blocks == 0) return std::nullopt;
    constexpr auto most = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(blocks > most ? most : blocks);
}

void SystemDownloadFileSystem::removeItem(const QUrl& url) {
    const std::string path = writePath(url);
    if (path.empty()) return;
    std::error_code ignored;
    // A link goes, not what it points to.
    std::filesystem::remove_all(path, ignored);
}

bool SystemDownloadFileSystem::moveToTrash(const QUrl& url) {
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return false;
    // Without the data folder Qt would make "files" and "info" in the working
    // directory and call that the trash.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data)) return false;
    return QFile::moveToTrash(path);
}

void SystemDownloadFileSystem::markOrigin(const QUrl& url, const std::optional<QUrl>& source,
                                               const std::optional<QUrl>& referrer) {
    const std::string path = localPath(url);
    if (path.empty()) return;
    // One descriptor for every change: a link put in its place is not followed,
    // and a FIFO does not block the opening.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        setAttribute(fd, originAttribute, source);
        setAttribute(fd, referrerAttribute, referrer);
        if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
            ::fchmod(fd, st.st_mode & 07777 & ~static_cast<mode_t>(S_IXUSR | S_IXGRP | S_IXOTH));
        }
    }
    ::close(fd);
}

bool SystemDownloadFileSystem::open(const QUrl& url) {
    return opener_(url);
}

void SystemDownloadFileSystem::showInFileManager(const QUrl& url, std::function<void()> unanswered) {
    const QUrl folder = folderOf(url);
    FileManagerReveal::showItemOr(
        url.toLocalFile(),
        [folder, opener = opener_, unanswered = std::move(unanswered)] {
            if (!opener(folder) && unanswered) unanswered();
        },
        bus_);
}

void SystemDownloadFileSystem::openDirectory(const QUrl& url, std::function<void()> unanswered) {
    const QString path = url.toLocalFile();
    if (path.isEmpty()) {
        if (unanswered) QTimer::singleShot(0, QCoreApplication::instance(), std::move(unanswered));
        return;
    }
    QDir().mkpath(path);
    // The same way as a row's "show in folder": the file manager first, then
    // the opener, and the caller hears when neither took it.
    const QUrl folder = QUrl::fromLocalFile(path);
    auto fallback = [folder, opener = opener_, unanswered = std::move(unanswered)] {
        if (!opener(folder) && unanswered) unanswered();
    };
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(fallback));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(FileManagerReveal::service), QString::fromLatin1(FileManagerReveal::path),
        QString::fromLatin1(FileManagerReveal::service), QStringLiteral("ShowFolders"));
    // The folders to open and the start-up notification id (none).
    call << QStringList{folder.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) fallback();
                         finished->deleteLater();
                     });
}

}  // namespace qiv
