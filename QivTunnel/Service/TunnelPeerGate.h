#pragma once

#include "TunnelSupport/Service/TunnelPeerRequirement.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace qiv {

// Who may talk to the tunnel program: any user, but only through the
// application's own binary (compared by device and inode, so a copy elsewhere
// is a different program). The uid the kernel reports decides whose
// configurations the caller sees; this gate only keeps out other programs.
// It stops accidental use, not a determined local attacker.
class TunnelPeerGate {
public:
    struct Refusal {
        enum class Code { Unidentified, WrongProgram, RestartRequired };
        Code code;
        std::string text;  // for the user
    };
    using Verdict = std::variant<TunnelPeer, Refusal>;
    // Reads the peer's executable; /proc by default, replaceable in tests.
    using PeerReader = std::function<TunnelPeer(pid_t, uid_t)>;

    explicit TunnelPeerGate(std::filesystem::path clientExecutable, PeerReader readPeer = TunnelPeer::ofProcess);

    // The connected peer on this socket, or why it is refused.
    Verdict admit(int socketDescriptor) const;
    // The decision for a peer already read; the client's identity is read afresh
    // each time, so an upgraded application is recognised without a restart of ours.
    Verdict judge(const TunnelPeer& peer) const;

    static std::string_view wireCode(Refusal::Code code);

private:
    std::filesystem::path clientExecutable_;
    PeerReader readPeer_;
};

}  // namespace qiv
