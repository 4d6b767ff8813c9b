// A scripted fake proxy core for the tunnel program's lifecycle tests. Its
// configuration arrives on stdin like the real core's; the first outbound's
// "settings": {"fakeCore": {...}} says what to do:
//   "record": a folder to write stdin, environment, ids and open descriptors to
//   "exitCode": exit with it after "delayMs" (default: run until a signal)
// Anything it cannot read makes it exit with 2.
#include <dirent.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "version") {
        std::printf("qiv-fake-core 1.0\n");
        return 0;
    }
    // First, before this program opens anything of its own.
    std::string descriptorList;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] == '.') continue;
            const int fd = std::atoi(entry->d_name);
            if (fd == dirfd(fds)) continue;
            ifreq request{};
            std::string what = "other";
            if (ioctl(fd, TUNGETIFF, &request) == 0) what = std::string("tun:") + request.ifr_name;
            descriptorList += std::to_string(fd) + ' ' + what + '\n';
        }
        closedir(fds);
    }
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto config = nlohmann::json::parse(text, nullptr, false);
    const auto pointer = "/outbounds/0/settings/fakeCore"_json_pointer;
    if (!config.is_object() || !config.contains(pointer) || !config[pointer].is_object()) return 2;
    const auto& script = config[pointer];

    const std::string record = script.value("record", std::string());
    if (!record.empty()) {
        const std::filesystem::path folder(record);
        std::ofstream(folder / "stdin") << text;
        {
            // Closed, and so written, before the last file says the record is whole.
            std::ofstream environment(folder / "environment");
            for (char** e = environ; *e != nullptr; ++e) environment << *e << '\n';
        }
        std::ofstream(folder / "ids") << getuid() << ' ' << geteuid() << ' ' << getgid() << ' ' << getegid() << '\n';
        std::ofstream(folder / "descriptors") << descriptorList;
        // The test waits for this last file.
        std::ofstream(folder / "done") << getpid() << '\n';
    }
    if (script.contains("exitCode")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(script.value("delayMs", 0)));
        return script.value("exitCode", 0);
    }
    while (true) pause();
}
