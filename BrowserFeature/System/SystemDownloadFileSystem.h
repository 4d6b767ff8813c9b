#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadFileSystem.h"

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <functional>
#include <map>

namespace qiv {

// The download centre's file work on the local disk: POSIX status and
// extended attributes (never following a final link), the XDG trash, the
// desktop's default applications and its file manager over the session bus.
// Main thread; holds no state beyond the bus it reveals on and the working
// files of running downloads.
//
// The owner mark is the user attribute "user.com.divoza.download-owner"
// holding the download's id; on a file system without user attributes a file
// simply has none. A file's volume is "dev:" and its device number; its birth
// time is none where the file system keeps none. A finished download gets the
// XDG origin attributes and loses every execute bit.
class SystemDownloadFileSystem final : public BrowserDownloadFileSystem {
public:
    static constexpr const char* ownerAttribute = "user.com.divoza.download-owner";
    static constexpr const char* originAttribute = "user.xdg.origin.url";
    static constexpr const char* referrerAttribute = "user.xdg.referrer.url";

    // Hands a URL to the desktop's default application; false when none took it.
    using Opener = std::function<bool(const QUrl&)>;

    // `opener` empty: QDesktopServices::openUrl.
    explicit SystemDownloadFileSystem(QDBusConnection bus = QDBusConnection::sessionBus(), Opener opener = {});

    QUrl defaultDirectory() const override;
    bool fileExists(const QUrl& url) override;
    std::optional<BrowserFileIdentity> identity(const QUrl& url) override;
    std::optional<std::int64_t> size(const QUrl& url) override;
    void markOwner(const QUrl& url, const std::string& owner) override;
    void clearOwnerMark(const QUrl& url) override;
    bool isUsableDirectory(const QUrl& url) override;
    std::optional<std::int64_t> availableCapacity(const QUrl& url) override;
    void removeItem(const QUrl& url) override;
    bool moveToTrash(const QUrl& url) override;
    // Also takes away every execute bit: nothing downloaded runs by a click.
    void markOrigin(const QUrl& url, const std::optional<QUrl>& source,
                         const std::optional<QUrl>& referrer) override;
    bool open(const QUrl& url) override;
    // The file manager on the bus selects it; without one, its folder opens.
    void showInFileManager(const QUrl& url, std::function<void()> unanswered) override;
    // The file manager on the bus opens it; without one, the desktop's opener.
    void openDirectory(const QUrl& url, std::function<void()> unanswered) override;

    // While a download runs, its bytes are written elsewhere (the driver's
    // private staging file): identity, size, the owner mark and removal of
    // `destination` then concern `working`, so the centre's claim sits on the
    // file really written. `readOnly`: only identity and size are answered
    // from `working` (a finished copy is already in place).
    void setWorkingFile(const QUrl& destination, const QString& working, bool readOnly = false);
    void clearWorkingFile(const QUrl& destination);

private:
    struct Working {
        QString path;
        bool readOnly = false;
    };
    // The local path the question about `url` concerns.
    std::string readPath(const QUrl& url) const;
    std::string writePath(const QUrl& url) const;

    QDBusConnection bus_;
    Opener opener_;
    std::map<QString, Working> working_;
};

}  // namespace qiv
