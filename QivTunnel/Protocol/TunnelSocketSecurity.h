#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qiv {

// The checks both ends make of the tunnel program's sockets. The uid the
// kernel reports for a connected peer is the security boundary.
namespace TunnelSocketSecurity {

// The folder that holds the sockets: a real directory (not a symbolic link,
// read with lstat), owned by `owner`, that neither group nor others may
// write. Nothing when it passes; otherwise why not.
std::optional<std::string> checkFolder(const std::filesystem::path& folder, uid_t owner = 0);

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// What the kernel recorded of the process that connected (SO_PEERCRED).
std::optional<PeerCredentials> peerCredentials(int socketDescriptor);

// A listening socket at `path` (never abstract), which anyone may connect to;
// the folder's checks guard it. A stale socket there is replaced; anything
// else there is left alone and refused. Throws std::runtime_error.
int listenAt(const std::filesystem::path& path);

}  // namespace TunnelSocketSecurity
}  // namespace qiv
