#pragma once

namespace qiv {

// The keys of the tunnel program's manifest, a JSON file that the installer
// writes beside the installed program and the application carries beside its
// own copy. Only this project reads and writes it.
namespace TunnelManifestKeys {

inline constexpr const char* identifier = "identifier";
inline constexpr const char* build = "build";
inline constexpr const char* version = "version";
// The file name of the configuration socket in the program's runtime folder.
inline constexpr const char* configurationService = "configurationService";

}  // namespace TunnelManifestKeys
}  // namespace qiv
