#include "QivTunnel/Host/CoreProcess.h"

#include "CoreKit/Log.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcessEnvironment>

#include <cerrno>
#include <cstring>

namespace qiv {

std::function<void()> CoreProcess::childModifier(int tunFd, Identity identity) {
    const pid_t parent = ::getpid();
    // Only async-signal-safe calls from here: this runs between fork and exec.
    return [tunFd, identity, parent] {
        auto fail = [] { ::_exit(launchFailureExitCode); };
        if (tunFd == 3) {
            if (::fcntl(3, F_SETFD, 0) != 0) fail();  // dup2 would keep close-on-exec
        } else if (tunFd >= 0 && ::dup2(tunFd, 3) != 3) {
            fail();
        }
        if (::syscall(SYS_close_range, tunFd >= 0 ? 4U : 3U, ~0U, 0U) != 0) fail();
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        if (::setgroups(0, nullptr) != 0 || ::setgid(identity.gid) != 0 || ::setuid(identity.uid) != 0) fail();
        if (::getuid() == 0 || ::geteuid() == 0 || ::setuid(0) == 0) fail();
        // After the change of ids, which clears it.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) fail();
    };
}

std::optional<std::string> CoreProcess::version(const std::string& program, Identity identity,
                                                std::chrono::milliseconds limit) {
    if (identity.uid == 0 || identity.gid == 0 || ::access(program.c_str(), X_OK) != 0) return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setWorkingDirectory(QStringLiteral("/"));
    process.setChildProcessModifier(childModifier(-1, identity));
    process.start(QString::fromStdString(program), {QStringLiteral("version")});
    if (!process.waitForFinished(static_cast<int>(limit.count()))) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    const QString first = QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (first.isEmpty()) return std::nullopt;
    return first.left(200).toStdString();
}

std::optional<CoreProcess::Identity> CoreProcess::lookUpUser(const std::string& name) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    if (found->pw_uid == 0 || found->pw_gid == 0) return std::nullopt;
    return Identity{found->pw_uid, found->pw_gid};
}

CoreProcess::CoreProcess(std::string program, Identity identity, QObject* parent)
    : QObject(parent), program_(std::move(program)), identity_(identity) {
    connect(&process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        if (stopping_) return;
        const bool crashed = status == QProcess::CrashExit;
        QString reason;
        if (!crashed && exitCode == launchFailureExitCode) {
            reason = QStringLiteral("代理核心无法启动");
        } else if (crashed) {
            reason = QStringLiteral("代理核心异常退出");
        } else {
            reason = QStringLiteral("代理核心已退出（代码 %1）").arg(exitCode);
        }
        Q_EMIT exited(exitCode, crashed, reason);
    });
}

CoreProcess::~CoreProcess() {
    if (isRunning()) stop(std::chrono::milliseconds(500));
}

bool CoreProcess::start(int tunFd, const std::string& configuration, std::string* error) {
    if (identity_.uid == 0 || identity_.gid == 0) {
        if (error) *error = "the core never runs as root";
        return false;
    }
    stopping_ = false;
    // After the child's descriptors are closed Qt cannot tell a failed exec
    // from a start, so what cannot start is refused here with its reason.
    if (::access(program_.c_str(), X_OK) != 0) {
        if (error) *error = "代理核心无法启动: " + program_ + ": " + std::strerror(errno);
        return false;
    }
    QProcessEnvironment environment;
    environment.insert(QString::fromLatin1(tunDescriptorVariable), QStringLiteral("3"));
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setWorkingDirectory(QStringLiteral("/"));
    process_.setChildProcessModifier(childModifier(tunFd, identity_));
    process_.start(QString::fromStdString(program_), {});
    if (!process_.waitForStarted(5000)) {
        if (error) *error = "代理核心无法启动: " + process_.errorString().toStdString();
        return false;
    }
    process_.write(configuration.data(), static_cast<qint64>(configuration.size()));
    QElapsedTimer writing;
    writing.start();
    while (process_.bytesToWrite() > 0 && writing.elapsed() < 5000 && process_.waitForBytesWritten(1000)) {}
    process_.closeWriteChannel();
    if (process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit &&
        process_.exitCode() == launchFailureExitCode) {
        if (error) *error = "代理核心无法启动";
        return false;
    }
    if (process_.bytesToWrite() > 0) {
        if (error) *error = "代理核心没有读取配置";
        stop();
        return false;
    }
    return true;
}

void CoreProcess::stop(std::chrono::milliseconds grace) {
    if (!isRunning()) return;
    stopping_ = true;
    process_.terminate();
    if (!process_.waitForFinished(static_cast<int>(grace.count()))) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

}  // namespace qiv
