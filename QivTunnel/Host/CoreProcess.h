#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>

class QSocketNotifier;
class QTimer;

namespace qiv {

// The proxy core as a child process: never root (the routing rules exempt the
// core's uid, which would exempt every root process), the TUN as descriptor 3
// and nothing above it, default signal handling, the parent's death ends it,
// a clean environment with the descriptor's variable, its configuration on
// stdin. Start it from a thread that lives as long as the core: the death
// signal follows the thread that forked. Forked here rather than through
// QProcess, whose exit tracking misses a child that fails to exec once its
// descriptors are closed.
class CoreProcess : public QObject {
    Q_OBJECT

public:
    // The child's own exit code when it could not become the core (drop of
    // privileges, descriptors, exec): reported as "could not be started".
    static constexpr int launchFailureExitCode = 121;
    static constexpr const char* tunDescriptorVariable = "XRAY_TUN_FD";

    struct Identity {
        uid_t uid = 0;
        gid_t gid = 0;
    };
    // The user's ids; nothing for an unknown user or for root.
    static std::optional<Identity> lookUpUser(const std::string& name);

    // The first line the core prints for `PROGRAM version`, run the same way
    // (its user, nothing but 0 to 2); nothing when it fails. Blocks up to the limit.
    static std::optional<std::string> version(const std::string& program, Identity identity,
                                              std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

    CoreProcess(std::string program, Identity identity, QObject* parent = nullptr);
    ~CoreProcess() override;

    // False, with the reason, when the core did not start.
    bool start(int tunFd, const std::string& configuration, std::string* error);
    // SIGTERM, and SIGKILL after the grace; returns once it has exited.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

    bool isRunning() const { return pid_ > 0; }
    qint64 pid() const { return pid_; }

Q_SIGNALS:
    // The core ended by itself (not through stop()); `reason` is the text for the log.
    void exited(int exitCode, bool crashed, QString reason);

private:
    // Waits (up to the limit) and reaps; true when it has exited.
    bool reap(std::chrono::milliseconds limit, int* status);
    void release();
    void childEnded();

    std::string program_;
    Identity identity_;
    pid_t pid_ = -1;
    int pidFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> poller_;
};

}  // namespace qiv
