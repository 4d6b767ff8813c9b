#include "MacVPNSystem/Extension/EmbeddedSystemExtension.h"

#include "MacTunnelSupport/Service/TunnelServiceName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace qiv {

namespace {

std::optional<std::string> text(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::filesystem::path EmbeddedSystemExtension::embeddedManifest(const std::filesystem::path& applicationPrefix) {
    return applicationPrefix / "share" / "qiv-browser" / "tunnel" / "manifest.json";
}

std::filesystem::path EmbeddedSystemExtension::installedManifest(const std::filesystem::path& installPrefix) {
    return installPrefix / "share" / "qiv-tunnel" / "manifest.json";
}

std::optional<nlohmann::json> EmbeddedSystemExtension::readManifest(const std::filesystem::path& path) {
    // Opened once and checked on the descriptor, so what is checked is what is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string data;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<std::size_t>(info.st_size) <= maxManifestBytes;
    if (ok) {
        data.resize(maxManifestBytes + 1);
        std::size_t filled = 0;
        for (;;) {
            const ssize_t got = ::read(fd, data.data() + filled, data.size() - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
            if (filled > maxManifestBytes) {
                ok = false;  // grew since fstat
                break;
            }
        }
        data.resize(filled);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    auto parsed = nlohmann::json::parse(data, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<EmbeddedSystemExtension> EmbeddedSystemExtension::load(const std::filesystem::path& manifest,
                                                                     const std::string& identifier) {
    return parse(readManifest(manifest), identifier);
}

std::optional<EmbeddedSystemExtension> EmbeddedSystemExtension::parse(const std::optional<nlohmann::json>& manifest,
                                                                      const std::string& expectedIdentifier) {
    if (!manifest || !manifest->is_object()) return std::nullopt;
    if (text(*manifest, "CFBundleIdentifier") != expectedIdentifier) return std::nullopt;
    auto bundleVersion = text(*manifest, "CFBundleVersion");
    auto shortVersion = text(*manifest, "CFBundleShortVersionString");
    if (!bundleVersion || !shortVersion) return std::nullopt;
    return EmbeddedSystemExtension{
        expectedIdentifier, {std::move(*bundleVersion), std::move(*shortVersion)}, TunnelServiceName::read(manifest)};
}

}  // namespace qiv
