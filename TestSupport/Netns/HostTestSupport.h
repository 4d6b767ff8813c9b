#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "TestSupport/Netns/NetProbes.h"
#include "TestSupport/Netns/NetnsPair.h"

namespace qiv::test {

// The running program's own file; empty when it cannot be read.
inline std::filesystem::path selfPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

// The test programs built beside this test binary (build/tools/).
inline std::filesystem::path toolPath(const std::string& name) {
    return selfPath().parent_path() / "tools" / name;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `ip -j ARGS` as JSON (null when it failed).
inline nlohmann::json ipJSON(const std::string& arguments) {
    std::string out;
    if (runProgram({"sh", "-c", "ip -j " + arguments}, &out) != 0) return nullptr;
    return nlohmann::json::parse(out, nullptr, false);
}

// The core user of the tests: there is no dedicated one on a test machine.
inline constexpr const char* testCoreUser = "nobody";

// A core configuration the policy accepts; the stand-in reads its mode and
// the local address of its own traffic from the first outbound.
inline std::string standinConfiguration(const std::string& mode) {
    nlohmann::json config = {
        {"log", {{"loglevel", "warning"}}},
        {"inbounds", {{{"protocol", "tun"}, {"port", 0}, {"tag", "tun-in"}, {"settings", {{"name", "qiv"}}}}}},
        {"outbounds",
         {{{"protocol", "freedom"},
           {"tag", "proxy"},
           {"sendThrough", NetnsPair::nearAltAddress},
           {"settings", {{"standin", mode}}}}}},
    };
    return config.dump();
}

}  // namespace qiv::test
