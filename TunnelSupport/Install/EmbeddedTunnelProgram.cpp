#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"

#include "CoreKit/AtomicFile.h"
#include "TunnelSupport/Service/TunnelManifestKeys.h"
#include "TunnelSupport/Service/TunnelServiceName.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qiv {

namespace {

std::optional<std::string> text(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

std::filesystem::path EmbeddedTunnelProgram::embeddedManifest(const std::filesystem::path& applicationPrefix) {
    return applicationPrefix / "share" / "qiv-browser" / "tunnel" / "manifest.json";
}

std::filesystem::path EmbeddedTunnelProgram::installedManifest(const std::filesystem::path& installPrefix) {
    return installPrefix / "share" / "qiv-tunnel" / "manifest.json";
}

std::optional<nlohmann::json> EmbeddedTunnelProgram::readManifest(const std::filesystem::path& path) {
    // No link followed, checked on the open file, never read past the limit.
    const auto data = AtomicFile::read(path, maxManifestBytes);
    if (!data) return std::nullopt;
    auto parsed = nlohmann::json::parse(*data, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<EmbeddedTunnelProgram> EmbeddedTunnelProgram::load(const std::filesystem::path& manifest,
                                                                 const std::string& identifier) {
    return parse(readManifest(manifest), identifier);
}

std::optional<EmbeddedTunnelProgram> EmbeddedTunnelProgram::parse(const std::optional<nlohmann::json>& manifest,
                                                                  const std::string& expectedIdentifier) {
    if (!manifest || !manifest->is_object()) return std::nullopt;
    if (text(*manifest, TunnelManifestKeys::identifier) != expectedIdentifier) return std::nullopt;
    auto bundleVersion = text(*manifest, TunnelManifestKeys::build);
    auto shortVersion = text(*manifest, TunnelManifestKeys::version);
    if (!bundleVersion || !shortVersion) return std::nullopt;
    // A version goes into logs and messages: a line break or a page of text there is no version.
    if (!TunnelProgramVersion::isUsableText(*bundleVersion) || !TunnelProgramVersion::isUsableText(*shortVersion))
        return std::nullopt;
    return EmbeddedTunnelProgram{
        expectedIdentifier, {std::move(*bundleVersion), std::move(*shortVersion)}, TunnelServiceName::read(manifest)};
}

std::optional<std::string> EmbeddedTunnelProgram::installRefusal(std::string_view manifestBytes,
                                                                 const std::string& expectedIdentifier) {
    if (manifestBytes.size() > maxManifestBytes) return std::string();
    const auto manifest = nlohmann::json::parse(manifestBytes, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return std::string();
    const std::array<std::string_view, 4> known = {TunnelManifestKeys::identifier, TunnelManifestKeys::build,
                                                   TunnelManifestKeys::version,
                                                   TunnelManifestKeys::configurationService};
    for (const auto& [key, value] : manifest.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) return key;
    }
    if (text(manifest, TunnelManifestKeys::identifier) != expectedIdentifier) return TunnelManifestKeys::identifier;
    for (const char* key : {TunnelManifestKeys::build, TunnelManifestKeys::version}) {
        const auto version = text(manifest, key);
        if (!version || !TunnelProgramVersion::isUsableText(*version)) return key;
    }
    // Present, a name must be one the reader keeps, not one it drops.
    if (manifest.contains(TunnelManifestKeys::configurationService)) {
        const auto name = text(manifest, TunnelManifestKeys::configurationService);
        if (!name || !TunnelServiceName::isUsable(*name)) return TunnelManifestKeys::configurationService;
    }
    if (!parse(manifest, expectedIdentifier)) return std::string();
    return std::nullopt;
}

}  // namespace qiv
