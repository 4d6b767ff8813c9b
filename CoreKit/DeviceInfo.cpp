#include "CoreKit/DeviceInfo.h"

#include "CoreKit/Unicode.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <sys/utsname.h>

#include <cstdlib>
#include <limits>

namespace qiv::DeviceInfo {
namespace {

constexpr std::size_t modelLimit = 64;
constexpr std::size_t versionLimit = 32;
constexpr const char* defaultLanguageTag = "zh-CN";

struct KernelName {
    std::string machine;
    std::string release;
};

KernelName kernelName() {
    utsname name{};
    if (uname(&name) != 0) return {};
    return {name.machine, name.release};
}

// The run of digits at `text[pos]`, saturated at int's maximum; advances `pos`.
int readNumber(std::string_view text, std::size_t& pos) {
    long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (value < std::numeric_limits<int>::max()) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
}

}  // namespace

std::string modelIdentifier() {
    const char* simulator = std::getenv("SIMULATOR_MODEL_IDENTIFIER");
    return modelIdentifier(simulator ? simulator : "", kernelName().machine);
}

std::string modelIdentifier(std::string_view simulatorModel, std::string_view machine) {
    std::string_view chosen = !simulatorModel.empty() ? simulatorModel : machine;
    if (chosen.empty()) chosen = "unknown";
    return unicode::graphemePrefix(chosen, modelLimit);
}

std::string osVersion() {
    return osVersionFromKernelRelease(kernelName().release);
}

std::string formatOSVersion(int major, int minor, int patch) {
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (patch >= 1) text += "." + std::to_string(patch);
    return unicode::graphemePrefix(text, versionLimit);
}

std::string osVersionFromKernelRelease(std::string_view release) {
    int parts[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos + 1 >= release.size() || release[pos] != '.' || release[pos + 1] < '0' || release[pos + 1] > '9')
                break;
            ++pos;
        }
        parts[i] = readNumber(release, pos);
    }
    return formatOSVersion(parts[0], parts[1], parts[2]);
}

std::string preferredLanguageTag() {
    // Every entry kept, empty ones too: only the first counts, and skipping an empty
    // first entry would put the second in its place.
    std::vector<std::string> preferred;
    for (const QString& language : QLocale::system().uiLanguages()) preferred.push_back(language.toStdString());
    return languageTag(preferred);
}

std::string languageTag(const std::vector<std::string>& preferred) {
    if (preferred.empty()) return defaultLanguageTag;
    const std::string& tag = preferred.front();
    // The C locale names no language the user chose.
    if (tag.empty() || tag == "C" || tag == "POSIX") return defaultLanguageTag;
    std::vector<std::string_view> pieces;
    std::string_view rest = tag;
    while (!rest.empty()) {
        const std::size_t dash = rest.find('-');
        const std::string_view piece = rest.substr(0, dash);
        if (!piece.empty()) pieces.push_back(piece);
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    if (pieces.size() < 3) return tag;
    return std::string(pieces.front()) + "-" + std::string(pieces.back());
}

}  // namespace qiv::DeviceInfo
