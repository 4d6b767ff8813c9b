#pragma once

#include "TunnelSupport/Install/TunnelProgramVersion.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qiv {

// The tunnel program as a manifest describes it. Two manifests share one form:
// the one the application carries beside its copy of the program (what an
// activation installs) and the one the installer writes next to the installed
// program (what the system runs). A manifest is a JSON object:
//   {"identifier": "<identifier>", "build": "<build>", "version": "<version>",
//    "configurationService": "<configuration socket name>"}
// The last member is optional. Both version texts must be usable
// (TunnelProgramVersion::isUsableText); a configuration socket name that is
// not usable (TunnelServiceName::isUsable) reads as none.
struct EmbeddedTunnelProgram {
    static constexpr std::size_t maxManifestBytes = 65536;
    // Where the application's own copy is described: <application prefix>/share/qiv-browser/tunnel/manifest.json.
    static std::filesystem::path embeddedManifest(const std::filesystem::path& applicationPrefix);
    // Where the installer records the installed copy: <install prefix>/share/qiv-tunnel/manifest.json.
    static std::filesystem::path installedManifest(const std::filesystem::path& installPrefix);

    std::string identifier;
    TunnelProgramVersion version;
    std::optional<std::string> machServiceName;  // the configuration socket's name, when it declares one

    // The manifest at `path` when it is a regular file of at most maxManifestBytes
    // holding a JSON object; nothing otherwise.
    static std::optional<nlohmann::json> readManifest(const std::filesystem::path& path);
    // Nothing when the file cannot be read or does not describe `identifier`.
    static std::optional<EmbeddedTunnelProgram> load(const std::filesystem::path& manifest,
                                                     const std::string& identifier);
    // Nothing without a manifest, with another identifier, or without both usable version texts.
    static std::optional<EmbeddedTunnelProgram> parse(const std::optional<nlohmann::json>& manifest,
                                                      const std::string& expectedIdentifier);

    // What an installer may write as the manifest of `expectedIdentifier`:
    // exactly what this reader takes as written. The member that stops it (its
    // key, or "" for the whole manifest), or nothing when every member passes.
    // Refused: more than maxManifestBytes, no JSON object, a member other than
    // the four, one that `parse` refuses, and a configuration socket name that
    // would read as none.
    static std::optional<std::string> installRefusal(std::string_view manifestBytes,
                                                     const std::string& expectedIdentifier);

    bool operator==(const EmbeddedTunnelProgram&) const = default;
};

}  // namespace qiv
