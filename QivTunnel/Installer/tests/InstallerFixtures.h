#pragma once

#include "QivTunnel/Installer/TunnelCopy.h"
#include "QivTunnel/Installer/TunnelUnitManager.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qiv::test {

inline const std::string installerIdentifier = "com.veltrasso.qiv.tunnel";

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline nlohmann::json copyManifest(const std::string& identifier = installerIdentifier) {
    return {
        {"identifier", identifier}, {"build", "3f2a9c"}, {"version", "1.4.0"}, {"configurationService", "config.sock"}};
}

// A whole copy of the tunnel program in `folder`, with a core when `withCore`.
inline void writeCopy(const std::filesystem::path& folder, bool withCore = true) {
    writeFile(folder / TunnelCopy::manifestFile, copyManifest().dump());
    writeFile(folder / TunnelCopy::programFile, "program bytes\n");
    writeFile(folder / TunnelCopy::unitFile, "[Service]\nExecStart=/usr/local/sbin/qiv-tunnel\n");
    writeFile(folder / TunnelCopy::sysusersFile, "u qiv-tunnel-core - \"core\" / /usr/sbin/nologin\n");
    if (withCore) writeFile(folder / TunnelCopy::coreFile, "core bytes\n");
}

// A service manager that records each step and fails the one it is told to.
class RecordingUnitManager final : public TunnelUnitManager {
public:
    bool isRunning() override { return running; }
    bool createUsers(const std::filesystem::path& sysusersEntry) override {
        return step("createUsers " + sysusersEntry.string());
    }
    bool reload() override { return step("reload"); }
    bool enable(const std::string& unit) override { return step("enable " + unit); }
    bool restart(const std::string& unit) override { return step("restart " + unit); }

    bool running = true;
    std::string failing;  // the first word of the step that fails
    std::vector<std::string> steps;

private:
    bool step(std::string text) {
        const bool fails = !failing.empty() && text.rfind(failing, 0) == 0;
        steps.push_back(std::move(text));
        return !fails;
    }
};

}  // namespace qiv::test
