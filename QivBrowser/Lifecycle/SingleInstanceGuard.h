#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

namespace qiv {

// One running application per user. The first to take the lock file listens
// on a local socket beside it; a later launch finds the lock held, asks the
// holder over the socket to bring its main window forward and is told when
// it did, after which it should exit with success. A lock left behind by a
// process that died (a crash) is stale and taken over, and the socket file it
// left is replaced. While the holder does not answer yet (it is still
// starting), the later launch tries again until the hand-over time is up.
// Only this user's lock and socket count: a lock file another user owns is
// removed and taken, and a socket file another user owns, or a peer of
// another user, is never spoken to.
// Main thread; the sleeper must outlive the guard.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Where the lock and the socket live; by default privateFolder().
        QString folder;
        // Their base name; the user's id is added, so users never meet.
        QString name = QStringLiteral("qiv-browser");
        // Times the wait for the holder's answer; required.
        Sleeper* sleeper = nullptr;
        std::chrono::milliseconds handOverTime{5000};
        std::chrono::milliseconds retryInterval{200};
    };

    enum class Claim {
        // This process holds the lock and listens: it is the application.
        Primary,
        // The running application was asked to come forward and did: exit 0.
        HandedOver,
        // Neither: the lock is held but its holder never answered.
        Failed,
    };

    explicit SingleInstanceGuard(Options options, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // A folder only this user owns and can write (no link, no access for group
    // or others): $XDG_RUNTIME_DIR when it is one; else "qiv-browser-<uid>" in
    // the temporary folder, else "qiv-browser" in the user's cache folder, each
    // made 0700 when missing; one whose path leaves no room for the socket
    // named after `name` is passed over for the system's /tmp. Empty when none
    // is usable; the guard then claims Primary without a lock, since a lock
    // elsewhere could be another user's.
    static QString privateFolder(const QString& name = QStringLiteral("qiv-browser"));

    QCoro::Task<Claim> claim();

    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // Another launch asked this one to bring its main window forward (the
    // application answers with AppDelegate::reopen).
    void raiseRequested();

private:
    bool tryTakeLock();
    bool listen();
    void answer();
    QCoro::Task<bool> askHolder();

    Options options_;
    QString base_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
