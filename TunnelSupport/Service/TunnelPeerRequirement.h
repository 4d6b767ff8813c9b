#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// What one side of the configuration service demands of the other: the
// peer's user id (the security boundary) and the program it runs, compared by
// device and inode so a path swapped after the check does not pass.
struct TunnelPeerRequirement {
    uid_t uid = 0;
    std::string executablePath;

    // An absolute, normalised path of at most 4095 bytes (no "." or ".." parts,
    // no empty parts, no NUL); nothing otherwise.
    static std::optional<TunnelPeerRequirement> make(uid_t uid, std::string_view executablePath);

    bool operator==(const TunnelPeerRequirement&) const = default;
};

// A file by identity, as stat gives it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    // Follows symbolic links (the executable behind /proc/<pid>/exe); nothing when it cannot be read.
    static std::optional<FileIdentity> of(const std::string& path);

    bool operator==(const FileIdentity&) const = default;
};

// What the kernel tells about a connected peer.
struct TunnelPeer {
    pid_t pid = 0;
    uid_t uid = 0;
    std::optional<FileIdentity> executable;  // none when /proc/<pid>/exe cannot be read
    bool executableDeleted = false;          // the program was replaced after it started

    // The peer's executable as /proc shows it now.
    static TunnelPeer ofProcess(pid_t pid, uid_t uid);
};

enum class TunnelPeerVerdict {
    Accepted,
    WrongUser,
    WrongProgram,
    ProgramReplaced,  // an upgraded program still running: it must be restarted
};

// The user first; then the executable: a deleted one is ProgramReplaced, an
// unreadable or different one WrongProgram. `expected` is the identity of the
// requirement's path, read by the caller; none refuses every peer.
TunnelPeerVerdict check(const TunnelPeerRequirement& requirement, const std::optional<FileIdentity>& expected,
                        const TunnelPeer& peer);

}  // namespace qiv
