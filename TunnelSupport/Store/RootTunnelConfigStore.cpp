#include "TunnelSupport/Store/RootTunnelConfigStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qiv {
namespace {

using Error = RootTunnelConfigStoreError;

// Closes on every exit.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // The result of close(2); 0 when already closed.
    int close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

RootTunnelConfigStoreError::RootTunnelConfigStoreError(Kind kind, std::string detail, std::int64_t bytes,
                                                       int errorNumber)
    : kind_(kind), detail_(std::move(detail)), bytes_(bytes), errorNumber_(errorNumber) {
    switch (kind_) {
        case Kind::InsecureDirectory: description_ = "连接配置目录不安全：" + detail_; break;
        case Kind::InsecureFile: description_ = "连接配置文件不安全：" + detail_; break;
        case Kind::TooLarge: description_ = "连接配置过大（" + std::to_string(bytes_) + " 字节）"; break;
        case Kind::IO: description_ = "连接配置读写失败：" + detail_ + "（" + std::strerror(errorNumber_) + "）"; break;
    }
}

Error Error::insecureDirectory(std::string detail) {
    return Error(Kind::InsecureDirectory, std::move(detail), 0, 0);
}
Error Error::insecureFile(std::string detail) {
    return Error(Kind::InsecureFile, std::move(detail), 0, 0);
}
Error Error::tooLarge(std::int64_t bytes) {
    return Error(Kind::TooLarge, {}, bytes, 0);
}
Error Error::io(std::string operation, int errorNumber) {
    return Error(Kind::IO, std::move(operation), 0, errorNumber);
}

std::filesystem::path RootTunnelConfigStore::defaultDirectory() {
    return "/var/lib/qiv-tunnel";
}

RootTunnelConfigStore::RootTunnelConfigStore(std::filesystem::path directory, uid_t expectedOwner,
                                             std::function<std::string()> temporaryName)
    : directory_(std::move(directory)), expectedOwner_(expectedOwner), temporaryName_(std::move(temporaryName)) {}

bool RootTunnelConfigStore::checkDirectory(bool missingIsFine, struct stat* attributes) const {
    if (::lstat(directory_.c_str(), attributes) != 0) {
        if (missingIsFine && errno == ENOENT) return false;
        throw Error::io("读取目录属性", errno);
    }
    if (S_ISLNK(attributes->st_mode)) throw Error::insecureDirectory("是符号链接");
    if (!S_ISDIR(attributes->st_mode)) throw Error::insecureDirectory("不是目录");
    if (attributes->st_uid != expectedOwner_) throw Error::insecureDirectory("属主不是本进程");
    return true;
}

void RootTunnelConfigStore::prepareDirectory() const {
    if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) throw Error::io("创建目录", errno);
    struct stat attributes {};
    checkDirectory(false, &attributes);
    // Exactly 0700: no bit for group or others, and the owner's own bits
    // whatever the creation mask took away.
    if ((attributes.st_mode & 07777) != 0700 && ::chmod(directory_.c_str(), 0700) != 0)
        throw Error::io("收紧目录权限", errno);
}

void RootTunnelConfigStore::save(const Bytes& data) {
    if (data.size() > maxBytes) throw Error::tooLarge(static_cast<std::int64_t>(data.size()));
    std::lock_guard guard(lock_);
    prepareDirectory();

    const std::filesystem::path temporary =
        directory_ / ("." + std::string(fileName) + "." + temporaryName_() + ".tmp");
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) throw Error::io("创建临时文件", errno);

    const auto failWith = [&](const char* operation) {
        const int number = errno;
        file.close();
        ::unlink(temporary.c_str());
        throw Error::io(operation, number);
    };
    if (::fchmod(file.get(), 0600) != 0) failWith("设置文件权限");
    if (!writeAll(file.get(), data.data(), data.size())) failWith("写入");
    if (::fsync(file.get()) != 0) failWith("同步到磁盘");
    // A failed close can mean lost written data.
    if (file.close() != 0) failWith("写入");
    if (::rename(temporary.c_str(), fileURL().c_str()) != 0) failWith("替换");
    // The rename itself lasts only once the directory is flushed too.
    if (const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::optional<Bytes> RootTunnelConfigStore::load() {
    std::lock_guard guard(lock_);
    struct stat attributes {};
    checkDirectory(true, &attributes);

    Descriptor file(::open(fileURL().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) throw Error::insecureFile("是符号链接");
        throw Error::io("打开", errno);
    }
    if (::fstat(file.get(), &attributes) != 0) throw Error::io("读取属性", errno);
    if (!S_ISREG(attributes.st_mode)) throw Error::insecureFile("不是普通文件");
    if (attributes.st_uid != expectedOwner_) throw Error::insecureFile("属主不是本进程");
    if ((attributes.st_mode & 077) != 0) throw Error::insecureFile("组或其他用户有权限");
    const auto size = static_cast<std::size_t>(attributes.st_size);
    if (size > maxBytes) throw Error::tooLarge(static_cast<std::int64_t>(size));

    Bytes bytes(size);
    std::size_t total = 0;
    while (total < size) {
        errno = 0;
        const ssize_t n = ::read(file.get(), bytes.data() + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    if (total != size) throw Error::io("读取", errno);
    return bytes;
}

void RootTunnelConfigStore::clear() {
    std::lock_guard guard(lock_);
    struct stat attributes {};
    if (!checkDirectory(true, &attributes)) return;
    if (::unlink(fileURL().c_str()) != 0 && errno != ENOENT) throw Error::io("删除", errno);
}

}  // namespace qiv
