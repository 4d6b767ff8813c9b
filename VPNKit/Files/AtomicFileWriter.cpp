#include "VPNKit/Files/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

namespace qiv {
namespace {

[[noreturn]] void fail(int number, const char* what) {
    throw std::system_error(number, std::generic_category(), what);
}

std::string freshSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return std::to_string(::getpid()) + "." + std::to_string(seed) + "." + std::to_string(counter++);
}

void writeBytes(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size, mode_t mode) {
    const std::filesystem::path temporary =
        file.parent_path() / ("." + file.filename().string() + "." + freshSuffix() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail(errno, "create temporary file");
    const auto abandon = [&](const char* what) {
        const int number = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(number, what);
    };
    if (::fchmod(fd, mode) != 0) abandon("set mode");
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("write");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) abandon("flush");
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(temporary.c_str());
        fail(number, "close");
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int number = errno;
        ::unlink(temporary.c_str());
        fail(number, "rename");
    }
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& file, const Bytes& data, mode_t mode) {
    writeBytes(file, data.data(), data.size(), mode);
}

void writeFileAtomically(const std::filesystem::path& file, const std::string& data, mode_t mode) {
    writeBytes(file, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), mode);
}

}  // namespace qiv
