#include "QivTunnel/Installer/SystemctlUnitManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qiv {

namespace {

// Runs `program` with `arguments` and waits; true when it exited with 0.
bool run(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // pkexec already cleared the caller's environment; this fixes what is left.
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char language[] = "LC_ALL=C";
    char* environment[] = {path, language, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "qiv-tunnel-install: cannot run %s\n", program.c_str());
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

SystemctlUnitManager::SystemctlUnitManager(Programs programs) : programs_(std::move(programs)) {}

bool SystemctlUnitManager::isRunning() {
    struct stat attributes {};
    return ::lstat(programs_.bootedMarker.c_str(), &attributes) == 0 && S_ISDIR(attributes.st_mode);
}

bool SystemctlUnitManager::createUsers(const std::filesystem::path& sysusersEntry) {
    return run(programs_.sysusers, {sysusersEntry.string()});
}

bool SystemctlUnitManager::reload() {
    return run(programs_.systemctl, {"daemon-reload"});
}

bool SystemctlUnitManager::enable(const std::string& unit) {
    return run(programs_.systemctl, {"enable", unit});
}

bool SystemctlUnitManager::restart(const std::string& unit) {
    return run(programs_.systemctl, {"restart", unit});
}

}  // namespace qiv
