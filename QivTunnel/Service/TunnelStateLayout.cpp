#include "QivTunnel/Service/TunnelStateLayout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qiv {
namespace {

std::optional<std::string> ensurePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot create " + folder.string() + ": " + std::strerror(errno);
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return "cannot read " + folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a real directory";
    if (info.st_uid != ::geteuid()) return folder.string() + " has another owner";
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return folder.string() + " is open to others";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TunnelStateLayout::prepareUserFolder(uid_t owner) const {
    for (const auto& folder : {state_, state_ / "users", userFolder(owner)}) {
        if (auto problem = ensurePrivateFolder(folder)) return problem;
    }
    return std::nullopt;
}

}  // namespace qiv
