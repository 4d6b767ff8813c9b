#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <optional>

class QLocalServer;

namespace qiv {

// One running application per user, and never two on one profile. The first
// launch takes the user's lock and listens on a local socket beside it; a
// later launch finds the lock held, asks the holder over the socket to bring
// its main window forward and is told when it did, after which it should
// exit with success. While the holder does not answer yet (it is still
// starting, or quitting and about to let go), the later launch tries again
// until the hand-over time is up. The locks are held on open files, which the
// kernel lets go however the process ends (a crash included); a socket file
// left by a process that died is replaced.
// A second lock, on the profile's own folder when one is given, is taken too:
// where no folder has room for the socket (or two launches see different
// folders), the first runs without hand-over, and a later one, unable to
// reach it, says so and ends. It is held on the folder itself as well as on
// a lock file in it, so a profile folder that cannot be written, or a lock
// file deleted while its holder runs, never lets a second copy in; a lock
// path that is not a regular file counts as held.
// Only this user's locks and socket count: a lock file another user owns is
// removed and taken, and a socket file another user owns, or a peer of
// another user, is never spoken to.
// Main thread; the sleeper must outlive the guard.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Where the user's lock and the socket live; by default privateFolder().
        QString folder;
        // Their base name; the user's id is added, so users never meet.
        QString name = QStringLiteral("qiv-browser");
        // The profile's folder, this user's own (made when missing), locked
        // itself and by its lock file "<name>.lock"; none when empty.
        QString profileFolder;
        // Times the wait for the holder's answer; required.
        Sleeper* sleeper = nullptr;
        std::chrono::milliseconds handOverTime{5000};
        std::chrono::milliseconds retryInterval{200};
    };

    enum class Claim {
        // This process holds the locks (and listens where it can), or has
        // nowhere to take them: it is the application.
        Primary,
        // The running application was asked to come forward and did: exit 0.
        HandedOver,
        // Neither: the lock is held but its holder never answered: exit 1.
        Failed,
        // The profile's lock is held by a copy this launch cannot reach (no
        // folder of this user's has room for a socket, or it listens in
        // another): exit 1.
        Unreachable,
    };

    explicit SingleInstanceGuard(Options options, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // A folder only this user owns and can write (no link, no access for group
    // or others): $XDG_RUNTIME_DIR when it is one; else "qiv-browser-<uid>" in
    // the temporary folder, else "qiv-browser" in the user's cache folder, each
    // made 0700 when missing; one whose path leaves no room for the socket
    // named after `name` is passed over for the system's /tmp. Empty when none
    // is usable; the guard then has no socket and no user's lock (one
    // elsewhere could be another user's), only the profile's.
    static QString privateFolder(const QString& name = QStringLiteral("qiv-browser"));

    // Never blocks the launch for want of a place: without a socket or a
    // usable lock file this process goes ahead.
    QCoro::Task<Claim> claim();

    // What the launch does after a claim: go on (none), or end with this
    // status, having said why on standard error when it is a failure.
    static std::optional<int> endOfLaunch(Claim claim);
    // The user's words for a claim that ends the launch with failure.
    static QString failureText(Claim claim);

    // Each empty when there is none.
    QString lockPath() const;
    QString socketPath() const;
    QString profileLockPath() const;

Q_SIGNALS:
    // Another launch asked this one to bring its main window forward (the
    // application answers with AppDelegate::reopen).
    void raiseRequested();

private:
    enum class Lock { Taken, Held, Unusable };
    // What is at a lock's path that is no regular file: nothing of ours, or a lock held.
    enum class Stranger { Replaced, Holds };
    // Takes the lock on `lockFile` without waiting, keeping its open file in `held`.
    Lock tryTakeLock(const QString& lockFile, int& held, Stranger stranger);
    // The profile's folder and its lock file, both or neither.
    Lock tryTakeProfile();
    void listen();
    void answer();
    QCoro::Task<bool> askHolder();

    Options options_;
    QString base_;
    QString profileLockPath_;
    // The open lock files while this process holds them; -1 otherwise.
    int userLock_ = -1;
    int profileLock_ = -1;
    int profileFolderLock_ = -1;
    bool claimed_ = false;
    QLocalServer* server_ = nullptr;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
