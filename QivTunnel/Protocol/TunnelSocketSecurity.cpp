#include "QivTunnel/Protocol/TunnelSocketSecurity.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace qiv {

std::optional<std::string> TunnelSocketSecurity::checkFolder(const std::filesystem::path& folder, uid_t owner) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return "socket folder cannot be read: " + std::string(std::strerror(errno));
    if (S_ISLNK(info.st_mode)) return "socket folder is a symbolic link";
    if (!S_ISDIR(info.st_mode)) return "socket folder is not a directory";
    if (info.st_uid != owner) return "socket folder has another owner (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "socket folder is writable by group or others";
    return std::nullopt;
}

std::optional<TunnelSocketSecurity::PeerCredentials> TunnelSocketSecurity::peerCredentials(int socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
    if (length != sizeof(credentials) || credentials.pid <= 0) return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

int TunnelSocketSecurity::listenAt(const std::filesystem::path& path) {
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.front() != '/' || text.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path must be absolute and shorter than " +
                                 std::to_string(sizeof(address.sun_path)) + " bytes: " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    struct stat info {};
    if (::lstat(text.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) throw std::runtime_error("something other than a socket is at " + text);
        if (::unlink(text.c_str()) != 0) throw std::system_error(errno, std::generic_category(), "unlink " + text);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    auto fail = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), std::string(what) + " " + text);
    };
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) fail("bind");
    // Connecting needs write permission on the socket file; who may use it is
    // decided per connection by the peer's credentials.
    if (::chmod(text.c_str(), 0666) != 0) fail("chmod");
    if (::listen(fd, 16) != 0) fail("listen");
    return fd;
}

}  // namespace qiv
