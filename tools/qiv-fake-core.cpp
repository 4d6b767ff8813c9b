// A scripted fake proxy core for the tunnel program's lifecycle tests. Its
// configuration arrives on stdin like the real core's; the first outbound's
// "settings": {"fakeCore": {...}} says what to do:
//   "record": a folder to write stdin, environment, ids and open descriptors to
//   "exitCode": exit with it after "delayMs" (default: run until a signal)
// Anything it cannot read makes it exit with 2.
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

int main() {
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto config = nlohmann::json::parse(text, nullptr, false);
    const auto pointer = "/outbounds/0/settings/fakeCore"_json_pointer;
    if (!config.is_object() || !config.contains(pointer) || !config[pointer].is_object()) return 2;
    const auto& script = config[pointer];

    const std::string record = script.value("record", std::string());
    if (!record.empty()) {
        const std::filesystem::path folder(record);
        std::ofstream(folder / "stdin") << text;
        std::ofstream environment(folder / "environment");
        for (char** e = environ; *e != nullptr; ++e) environment << *e << '\n';
        std::ofstream(folder / "ids") << getuid() << ' ' << geteuid() << ' ' << getgid() << ' ' << getegid() << '\n';
        std::ofstream descriptors(folder / "descriptors");
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            ifreq request{};
            std::string what = "other";
            if (ioctl(fd, TUNGETIFF, &request) == 0) what = std::string("tun:") + request.ifr_name;
            descriptors << fd << ' ' << what << '\n';
        }
        // The test waits for this last file.
        std::ofstream(folder / "done") << getpid() << '\n';
    }
    if (script.contains("exitCode")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(script.value("delayMs", 0)));
        return script.value("exitCode", 0);
    }
    while (true) pause();
}
