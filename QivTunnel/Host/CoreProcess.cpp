#include "QivTunnel/Host/CoreProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

namespace qiv {
namespace {

using CoreProcessClock = std::chrono::steady_clock;

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
};

int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// The child's side, between fork and exec: async-signal-safe calls only.
// stdinFd and stdoutFd become 0 and 1; tunFd (or none, -1) becomes 3; the
// report pipe, close-on-exec, tells the parent why exec did not happen.
[[noreturn]] void becomeCore(int stdinFd, int stdoutFd, int tunFd, int reportFd, CoreProcess::Identity identity,
                             pid_t parent, const char* program, char* const* argv, char* const* envp) {
    auto fail = [&reportFd] {
        const int code = errno;
        (void)!::write(reportFd, &code, sizeof code);
        ::_exit(CoreProcess::launchFailureExitCode);
    };
    // Above every descriptor the moves below write to.
    const int report = ::fcntl(reportFd, F_DUPFD_CLOEXEC, 10);
    if (report < 0) ::_exit(CoreProcess::launchFailureExitCode);
    reportFd = report;
    const int tun = tunFd >= 0 ? ::fcntl(tunFd, F_DUPFD, 10) : -1;
    if (tunFd >= 0 && tun < 0) fail();
    if (::dup2(stdinFd, 0) != 0 || ::dup2(stdoutFd, 1) != 1) fail();
    int highest = 2;
    if (tun >= 0) {
        if (::dup2(tun, 3) != 3) fail();
        highest = 3;
    }
    // The report descriptor just above, closed by a successful exec.
    if (::dup3(reportFd, highest + 1, O_CLOEXEC) != highest + 1) fail();
    reportFd = highest + 1;
    if (::syscall(SYS_close_range, static_cast<unsigned>(highest + 2), ~0U, 0U) != 0) fail();
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    if (::setgroups(0, nullptr) != 0 || ::setgid(identity.gid) != 0 || ::setuid(identity.uid) != 0) fail();
    if (::getuid() == 0 || ::geteuid() == 0 || ::setuid(0) == 0) {
        errno = EPERM;
        fail();
    }
    // After the change of ids, which clears it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
    if (::getppid() != parent) ::_exit(CoreProcess::launchFailureExitCode);
    if (::chdir("/") != 0) fail();
    ::execve(program, argv, envp);
    fail();
    ::_exit(CoreProcess::launchFailureExitCode);
}

// Writes everything before the deadline; false when it could not.
bool writeAll(int fd, const std::string& bytes, CoreProcessClock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CoreProcessClock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

struct Spawned {
    pid_t pid = -1;
    int stdinWrite = -1;
    int stdoutRead = -1;
    std::string error;
};

// Forks and execs the core; the report pipe tells exec failures apart.
Spawned spawn(const std::string& program, const std::vector<std::string>& arguments, bool captureOutput, int tunFd,
              CoreProcess::Identity identity) {
    Spawned result;
    Pipe input, output, report;
    // A socket, not a pipe: a core that is gone cannot kill this process
    // with SIGPIPE while it writes the configuration.
    int stdinPair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stdinPair) == 0) {
        input.read = stdinPair[0];
        input.write = stdinPair[1];
    }
    if (input.read < 0 || !report.open() || (captureOutput && !output.open())) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) {
        result.error = std::string("/dev/null: ") + std::strerror(errno);
        return result;
    }
    // Everything the child needs is made before the fork.
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string variable = std::string(CoreProcess::tunDescriptorVariable) + "=3";
    std::vector<char*> envp;
    if (tunFd >= 0) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(devNull);
        result.error = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        becomeCore(input.read, captureOutput ? output.write : devNull, tunFd, report.write, identity, parent,
                   program.c_str(), argv.data(), envp.data());
    }
    ::close(devNull);
    ::close(input.read);
    input.read = -1;
    ::close(report.write);
    report.write = -1;
    if (captureOutput) {
        ::close(output.write);
        output.write = -1;
    }
    int code = 0;
    ssize_t n;
    while ((n = ::read(report.read, &code, sizeof code)) < 0 && errno == EINTR) {}
    if (n > 0) {
        ::waitpid(pid, nullptr, 0);
        result.error = "代理核心无法启动: " + program + ": " + std::strerror(code);
        return result;
    }
    result.pid = pid;
    result.stdinWrite = input.write;
    input.write = -1;
    if (captureOutput) {
        result.stdoutRead = output.read;
        output.read = -1;
    }
    return result;
}

}  // namespace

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

std::optional<std::string> CoreProcess::version(const std::string& program, Identity identity,
                                                std::chrono::milliseconds limit) {
    if (identity.uid == 0 || identity.gid == 0) return std::nullopt;
    Spawned child = spawn(program, {"version"}, true, -1, identity);
    if (child.pid < 0) return std::nullopt;
    ::close(child.stdinWrite);
    const auto deadline = CoreProcessClock::now() + limit;
    std::string output;
    while (output.size() < 4096) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CoreProcessClock::now()).count();
        pollfd p{child.stdoutRead, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(child.stdoutRead, buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(child.stdoutRead);
    ::kill(child.pid, SIGKILL);  // done or out of time either way
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    const auto end = output.find('\n');
    std::string first = output.substr(0, end);
    if (first.empty() || (end == std::string::npos && output.size() >= 4096)) return std::nullopt;
    return first.substr(0, 200);
}

CoreProcess::CoreProcess(std::string program, Identity identity, QObject* parent)
    : QObject(parent), program_(std::move(program)), identity_(identity) {}

CoreProcess::~CoreProcess() {
    stop(std::chrono::milliseconds(500));
}

bool CoreProcess::start(int tunFd, const std::string& configuration, std::string* error) {
    if (identity_.uid == 0 || identity_.gid == 0) {
        if (error) *error = "the core never runs as root";
        return false;
    }
    if (isRunning()) stop();
    Spawned child = spawn(program_, {}, false, tunFd, identity_);
    if (child.pid < 0) {
        if (error) *error = child.error;
        return false;
    }
    pid_ = child.pid;
    pidFd_ = pidfdOpen(pid_);
    const bool written = writeAll(child.stdinWrite, configuration, CoreProcessClock::now() + std::chrono::seconds(5));
    ::shutdown(child.stdinWrite, SHUT_WR);  // the end of its configuration
    ::close(child.stdinWrite);
    if (!written) {
        // It ended, or does not read its configuration.
        int status = 0;
        const bool ended = reap(std::chrono::milliseconds(0), &status);
        stop();
        if (error) {
            *error = ended && WIFEXITED(status) && WEXITSTATUS(status) == launchFailureExitCode
                         ? "代理核心无法启动"
                         : "代理核心没有读取配置";
        }
        return false;
    }
    if (pidFd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(pidFd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { childEnded(); });
    } else {
        // A kernel without pidfds: look now and then.
        poller_ = std::make_unique<QTimer>();
        connect(poller_.get(), &QTimer::timeout, this, [this] { childEnded(); });
        poller_->start(200);
    }
    return true;
}

bool CoreProcess::reap(std::chrono::milliseconds limit, int* status) {
    const auto deadline = CoreProcessClock::now() + limit;
    while (true) {
        const pid_t done = ::waitpid(pid_, status, WNOHANG);
        if (done == pid_ || (done < 0 && errno == ECHILD)) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CoreProcessClock::now()).count();
        if (left <= 0) return false;
        if (pidFd_ >= 0) {
            pollfd p{pidFd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        } else {
            ::usleep(10000);
        }
    }
}

void CoreProcess::release() {
    notifier_.reset();
    poller_.reset();
    if (pidFd_ >= 0) ::close(pidFd_);
    pidFd_ = -1;
    pid_ = -1;
}

void CoreProcess::childEnded() {
    int status = 0;
    if (!isRunning() || !reap(std::chrono::milliseconds(0), &status)) return;
    release();
    const bool crashed = WIFSIGNALED(status);
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    QString reason;
    if (!crashed && exitCode == launchFailureExitCode) {
        reason = QStringLiteral("代理核心无法启动");
    } else if (crashed) {
        reason = QStringLiteral("代理核心异常退出");
    } else {
        reason = QStringLiteral("代理核心已退出（代码 %1）").arg(exitCode);
    }
    Q_EMIT exited(exitCode, crashed, reason);
}

void CoreProcess::stop(std::chrono::milliseconds grace) {
    if (!isRunning()) return;
    int status = 0;
    ::kill(pid_, SIGTERM);
    if (!reap(grace, &status)) {
        ::kill(pid_, SIGKILL);
        reap(std::chrono::seconds(5), &status);
    }
    release();
}

}  // namespace qiv
