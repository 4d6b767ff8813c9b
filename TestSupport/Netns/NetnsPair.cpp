#include "TestSupport/Netns/NetnsPair.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qiv::test {
namespace {

constexpr const char* namePrefix = "qivt-";

std::atomic<int> counter{0};

// Namespaces of a test process that died before cleaning up.
void removeStaleNamespaces() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(namePrefix, 0) != 0) continue;
        const auto dash = name.find('-', std::string(namePrefix).size());
        if (dash == std::string::npos) continue;
        const std::string pid = name.substr(std::string(namePrefix).size(), dash - std::string(namePrefix).size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::filesystem::exists("/proc/" + pid)) continue;
        runProgram({"ip", "netns", "del", name}, nullptr);
    }
}

}  // namespace

int runProgram(const std::vector<std::string>& argv, std::string* output) {
    int pipeFds[2] = {-1, -1};
    if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return 127;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        if (output != nullptr) {
            ::dup2(pipeFds[1], 1);
            ::dup2(pipeFds[1], 2);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (output != nullptr) {
        ::close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) output->append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeFds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}

NetnsPair NetnsPair::create(std::string* whyNot) {
    NetnsPair pair;
    if (::geteuid() != 0) {
        if (whyNot) *whyNot = "needs root to make network namespaces";
        return pair;
    }
    removeStaleNamespaces();
    const std::string stem = std::string(namePrefix) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const std::string nearName = stem + "-n";
    const std::string farName = stem + "-f";
    std::string out;
    if (runProgram({"ip", "netns", "add", nearName}, &out) != 0) {
        if (whyNot) *whyNot = "cannot make a network namespace: " + out;
        return pair;
    }
    pair.nearName_ = nearName;
    if (runProgram({"ip", "netns", "add", farName}, &out) != 0) {
        if (whyNot) *whyNot = "cannot make a network namespace: " + out;
        pair.destroy();
        return pair;
    }
    pair.farName_ = farName;

    const std::string n = nearName;
    const std::string f = farName;
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "link", "add", nearInterface, "netns", n, "type", "veth", "peer", "name", farInterface, "netns", f},
        {"ip", "-n", n, "link", "set", "lo", "up"},
        {"ip", "-n", f, "link", "set", "lo", "up"},
        {"ip", "-n", n, "addr", "add", std::string(nearAddress) + "/29", "dev", nearInterface},
        {"ip", "-n", n, "addr", "add", std::string(nearAltAddress) + "/29", "dev", nearInterface},
        {"ip", "-n", f, "addr", "add", std::string(gatewayAddress) + "/29", "dev", farInterface},
        {"ip", "-n", n, "addr", "add", "fd00:201::1/64", "dev", nearInterface, "nodad"},
        {"ip", "-n", f, "addr", "add", "fd00:201::2/64", "dev", farInterface, "nodad"},
        {"ip", "-n", f, "addr", "add", std::string(farAddress) + "/32", "dev", "lo"},
        {"ip", "-n", f, "addr", "add", std::string(farAddress6) + "/128", "dev", "lo"},
        {"ip", "-n", n, "link", "set", nearInterface, "up"},
        {"ip", "-n", f, "link", "set", farInterface, "up"},
        {"ip", "-n", n, "route", "add", "default", "via", gatewayAddress},
        {"ip", "-n", n, "-6", "route", "add", "default", "via", "fd00:201::2"},
    };
    for (const auto& step : steps) {
        out.clear();
        if (runProgram(step, &out) != 0) {
            if (whyNot) {
                *whyNot = "cannot set up the namespace pair:";
                for (const auto& a : step) *whyNot += " " + a;
                *whyNot += ": " + out;
            }
            pair.destroy();
            return pair;
        }
    }
    return pair;
}

NetnsPair::NetnsPair(NetnsPair&& other) noexcept
    : nearName_(std::move(other.nearName_)), farName_(std::move(other.farName_)) {
    other.nearName_.clear();
    other.farName_.clear();
}

NetnsPair::~NetnsPair() {
    destroy();
}

void NetnsPair::destroy() noexcept {
    for (std::string* name : {&nearName_, &farName_}) {
        if (name->empty()) continue;
        // What the test started in there (a core, a server) goes with it.
        std::string pids;
        runProgram({"ip", "netns", "pids", *name}, &pids);
        std::size_t start = 0;
        while (start < pids.size()) {
            std::size_t end = pids.find('\n', start);
            if (end == std::string::npos) end = pids.size();
            const std::string pid = pids.substr(start, end - start);
            if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos) {
                ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
            }
            start = end + 1;
        }
        std::string ignored;
        runProgram({"ip", "netns", "del", *name}, &ignored);
        name->clear();
    }
}

int NetnsPair::execNear(const std::vector<std::string>& argv) const {
    std::vector<std::string> full = {"ip", "netns", "exec", nearName_};
    full.insert(full.end(), argv.begin(), argv.end());
    return runProgram(full, nullptr);
}

}  // namespace qiv::test
