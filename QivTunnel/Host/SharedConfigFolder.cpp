#include "QivTunnel/Host/SharedConfigFolder.h"

#include "CoreKit/JSONCoding.h"
#include "VPNKit/Config/SharedTunnelConfigStore.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace qiv {
namespace {

[[noreturn]] void refuse(const std::string& why) {
    throw SharedConfigFolderError("共享连接配置不可用：" + why);
}

std::string reason(int number) {
    return std::strerror(number);
}

// Closes on every exit unless released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

struct stat attributesOf(int fd, const char* what) {
    struct stat attributes {};
    if (::fstat(fd, &attributes) != 0) refuse(std::string("无法检查") + what + "：" + reason(errno));
    return attributes;
}

// One part below `folder`, never through a link.
int openBelow(int folder, const char* name, int flags) {
    return ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

// The whole of a regular file of the owner's that no one else may use; none when it is missing.
std::optional<std::string> readOwned(int folder, const char* name, uid_t owner, std::size_t maxBytes) {
    Descriptor file(openBelow(folder, name, O_RDONLY | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) refuse(std::string(name) + " 是符号链接");
        refuse(std::string("无法打开 ") + name + "：" + reason(errno));
    }
    const struct stat attributes = attributesOf(file.get(), name);
    if (!S_ISREG(attributes.st_mode)) refuse(std::string(name) + " 不是普通文件");
    if (attributes.st_uid != owner) refuse(std::string(name) + " 不属于该用户");
    if ((attributes.st_mode & 077) != 0) refuse(std::string(name) + " 对其他用户开放");
    if (static_cast<std::size_t>(attributes.st_size) > maxBytes) refuse(std::string(name) + " 过大");
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse(std::string("无法读取 ") + name + "：" + reason(errno));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Grown since the check: never read past the limit.
        if (bytes.size() > maxBytes) refuse(std::string(name) + " 过大");
    }
    return bytes;
}

// The groups the kernel would count for `owner`; none when it has no entry.
std::vector<gid_t> groupsOf(uid_t owner) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return {entry.pw_gid};
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

bool searchable(const struct stat& folder, uid_t owner, const std::vector<gid_t>& groups) {
    if (!S_ISDIR(folder.st_mode)) return false;
    if (folder.st_uid == owner) return (folder.st_mode & S_IXUSR) != 0;
    if (std::find(groups.begin(), groups.end(), folder.st_gid) != groups.end()) return (folder.st_mode & S_IXGRP) != 0;
    return (folder.st_mode & S_IXOTH) != 0;
}

// Whether `owner` could reach `directory` itself: every folder on the way,
// as written and as it resolves, searchable by them. Root opens anything,
// so without this its answers would tell a user what lies in folders only
// root can look into (and which users have state of their own there).
bool ownerCanReach(const std::filesystem::path& directory, uid_t owner) {
    if (owner == 0) return true;
    const std::vector<gid_t> groups = groupsOf(owner);
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(directory, error);
    if (error) return false;
    for (const std::filesystem::path& way : {directory, resolved}) {
        std::filesystem::path folder = way.root_path();
        struct stat attributes {};
        if (::stat(folder.c_str(), &attributes) != 0 || !searchable(attributes, owner, groups)) return false;
        for (const auto& part : way.relative_path()) {
            folder /= part;
            if (::stat(folder.c_str(), &attributes) != 0 || !searchable(attributes, owner, groups)) return false;
        }
    }
    return true;
}

std::string temporaryName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return ".tmp-marker-" + std::to_string(generator());
}

}  // namespace

SharedConfigFolder SharedConfigFolder::open(const std::filesystem::path& directory, uid_t owner) {
    const auto named = SharedTunnelConfigStore::directoryIn(SharedTunnelConfigStore::providerConfiguration(directory));
    if (!named) refuse("目录必须是绝对路径：" + directory.string());

    // One answer for a directory that is missing, a link, someone else's, or
    // out of the user's own reach: the user learns nothing of places only
    // root can look into.
    const std::string unusable = "目录不存在、是符号链接或不属于该用户：" + directory.string();
    if (!ownerCanReach(directory, owner)) refuse(unusable);
    Descriptor base(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (base.get() < 0) refuse(unusable);
    const struct stat baseAttributes = attributesOf(base.get(), "目录");
    if (baseAttributes.st_uid != owner && baseAttributes.st_uid != 0) refuse(unusable);
    // Whoever may write into the directory could put a folder of their own in.
    if ((baseAttributes.st_mode & 022) != 0) refuse("目录可被其他用户写入");

    Descriptor folder(openBelow(base.get(), SharedTunnelConfigStore::subdirectory, O_RDONLY | O_DIRECTORY));
    if (folder.get() < 0) {
        if (errno == ENOENT) refuse("共享配置不存在");
        if (errno == ELOOP || errno == ENOTDIR) refuse("tunnel 是符号链接或不是目录");
        refuse(std::string("无法打开 tunnel 目录：") + reason(errno));
    }
    const struct stat attributes = attributesOf(folder.get(), "tunnel 目录");
    if (attributes.st_uid != owner) refuse("tunnel 目录不属于该用户");
    if ((attributes.st_mode & 077) != 0) refuse("tunnel 目录对其他用户开放");
    return SharedConfigFolder(folder.release(), owner);
}

SharedConfigFolder::SharedConfigFolder(SharedConfigFolder&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), owner_(other.owner_) {}

SharedConfigFolder& SharedConfigFolder::operator=(SharedConfigFolder&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0) ::close(folder_);
        folder_ = std::exchange(other.folder_, -1);
        owner_ = other.owner_;
    }
    return *this;
}

SharedConfigFolder::~SharedConfigFolder() {
    if (folder_ >= 0) ::close(folder_);
}

SharedTunnelConfig SharedConfigFolder::loadConfig() const {
    const auto bytes = readOwned(folder_, SharedTunnelConfigStore::fileName, owner_, maxFileBytes);
    if (!bytes) refuse("共享配置不存在");
    try {
        return JSONCoding::decode<SharedTunnelConfig>(*bytes, /*snakeCaseKeys=*/false);
    } catch (const std::exception&) {
        refuse("共享配置已损坏");
    }
}

std::optional<TunnelDisconnectMarker> SharedConfigFolder::loadMarker() const {
    try {
        const auto bytes = readOwned(folder_, TunnelDisconnectMarkerStore::fileName, owner_, 64 * 1024);
        if (!bytes) return std::nullopt;
        return TunnelDisconnectMarker::decode(*bytes);
    } catch (const SharedConfigFolderError&) {
        return std::nullopt;  // an unusable marker is no marker
    }
}

void SharedConfigFolder::saveMarker(const TunnelDisconnectMarker& marker) const {
    const std::string bytes = marker.encoded();
    const std::string temporary = temporaryName();
    Descriptor file(openBelow(folder_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL));
    if (file.get() < 0) refuse("无法写入断开标记：" + reason(errno));
    auto abandon = [&](const char* what) {
        const int number = errno;
        ::unlinkat(folder_, temporary.c_str(), 0);
        refuse(std::string(what) + "：" + reason(number));
    };
    // The owner's file, as the application's own would be, so that it can remove it.
    if (::fchmod(file.get(), 0600) != 0 || ::fchown(file.get(), owner_, static_cast<gid_t>(-1)) != 0)
        abandon("无法设置断开标记的权限");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("无法写入断开标记");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0) abandon("无法写入断开标记");
    if (::renameat(folder_, temporary.c_str(), folder_, TunnelDisconnectMarkerStore::fileName) != 0)
        abandon("无法替换断开标记");
}

}  // namespace qiv
