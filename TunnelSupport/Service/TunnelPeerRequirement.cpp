#include "TunnelSupport/Service/TunnelPeerRequirement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace qiv {
namespace {

constexpr std::size_t maxPathBytes = 4095;
constexpr std::string_view deletedSuffix = " (deleted)";

}  // namespace

std::optional<TunnelPeerRequirement> TunnelPeerRequirement::make(uid_t uid, std::string_view path) {
    if (path.empty() || path.size() > maxPathBytes || path.front() != '/') return std::nullopt;
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        start = end + 1;
    }
    return TunnelPeerRequirement{uid, std::string(path)};
}

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

TunnelPeer TunnelPeer::ofProcess(pid_t pid, uid_t uid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    TunnelPeer peer{.pid = pid, .uid = uid, .executable = FileIdentity::of(link), .executableDeleted = false};
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length > 0) {
        const std::string_view text(target.data(), static_cast<std::size_t>(length));
        peer.executableDeleted = text.size() > deletedSuffix.size() && text.ends_with(deletedSuffix);
    }
    return peer;
}

TunnelPeerVerdict check(const TunnelPeerRequirement& requirement, const std::optional<FileIdentity>& expected,
                        const TunnelPeer& peer) {
    if (peer.uid != requirement.uid) return TunnelPeerVerdict::WrongUser;
    if (peer.executableDeleted) return TunnelPeerVerdict::ProgramReplaced;
    if (!expected || !peer.executable || *peer.executable != *expected) return TunnelPeerVerdict::WrongProgram;
    return TunnelPeerVerdict::Accepted;
}

}  // namespace qiv
