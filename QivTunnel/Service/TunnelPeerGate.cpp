#include "QivTunnel/Service/TunnelPeerGate.h"

#include "CoreKit/Log.h"
#include "QivTunnel/Protocol/TunnelSocketSecurity.h"

namespace qiv {
namespace {

const char* unidentifiedText = "无法确认调用方的身份，已拒绝连接";
const char* wrongProgramText = "只有 Qiv 浏览器可以使用隧道服务";
const char* restartText = "Qiv 浏览器已更新，请退出并重新打开应用后再试";

}  // namespace

TunnelPeerGate::TunnelPeerGate(std::filesystem::path clientExecutable, PeerReader readPeer)
    : clientExecutable_(std::move(clientExecutable)), readPeer_(std::move(readPeer)) {}

TunnelPeerGate::Verdict TunnelPeerGate::admit(int socketDescriptor) const {
    const auto credentials = TunnelSocketSecurity::peerCredentials(socketDescriptor);
    if (!credentials) return Refusal{Refusal::Code::Unidentified, unidentifiedText};
    return judge(readPeer_(credentials->pid, credentials->uid));
}

TunnelPeerGate::Verdict TunnelPeerGate::judge(const TunnelPeer& peer) const {
    // The requirement names the peer's own uid: every user may connect; the uid
    // then scopes everything the connection can see or change.
    const auto requirement = TunnelPeerRequirement::make(peer.uid, clientExecutable_.string());
    if (!requirement) return Refusal{Refusal::Code::WrongProgram, wrongProgramText};
    switch (check(*requirement, FileIdentity::of(clientExecutable_.string()), peer)) {
        case TunnelPeerVerdict::Accepted: return peer;
        case TunnelPeerVerdict::ProgramReplaced: return Refusal{Refusal::Code::RestartRequired, restartText};
        case TunnelPeerVerdict::WrongUser:
        case TunnelPeerVerdict::WrongProgram: break;
    }
    return Refusal{Refusal::Code::WrongProgram, wrongProgramText};
}

std::string_view TunnelPeerGate::wireCode(Refusal::Code code) {
    switch (code) {
        case Refusal::Code::Unidentified: return "unidentified";
        case Refusal::Code::WrongProgram: return "wrongProgram";
        case Refusal::Code::RestartRequired: return "restartRequired";
    }
    return "unidentified";
}

}  // namespace qiv
