#pragma once

namespace qiv {

// The identifier of this project's tunnel program: the provider its VPN
// configurations name, and what the manifests of its copies must say. The
// build reads it from here for the manifest it writes beside the
// application's copy.
inline constexpr const char* tunnelProgramIdentifier = "com.veltrasso.qiv.tunnel";

}  // namespace qiv
