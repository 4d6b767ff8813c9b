#include "CoreKit/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv::AtomicFile {

namespace {

[[noreturn]] void fail(int number, const char* what) {
    throw std::system_error(number, std::generic_category(), what);
}

std::string freshSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return std::to_string(::getpid()) + "." + std::to_string(seed) + "." + std::to_string(counter++);
}

}  // namespace

void write(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms permissions) {
    std::error_code error;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) throw std::runtime_error("cannot create folder: " + error.message());
        if (!std::filesystem::is_directory(folder, error)) throw std::runtime_error("not a folder");
    }

    // A fresh hidden temporary file beside the target: exclusive create, no
    // links followed, its mode set before anything is written.
    const std::filesystem::path temporary = folder / ("." + path.filename().string() + "." + freshSuffix() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail(errno, "cannot create temporary file");
    const auto abandon = [&](const char* what) {
        const int number = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(number, what);
    };
    if (::fchmod(fd, static_cast<mode_t>(permissions)) != 0) abandon("cannot set permissions");
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("cannot write");
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) abandon("cannot sync");
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(temporary.c_str());
        fail(number, "cannot close");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int number = errno;
        ::unlink(temporary.c_str());
        fail(number, "cannot replace file");
    }
    // The rename lasts only once the folder is flushed too.
    const std::filesystem::path flushed = folder.empty() ? std::filesystem::path(".") : folder;
    if (const int dir = ::open(flushed.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

ReadResult readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    using Status = ReadResult::Status;
    ReadResult result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A link at the path is refused with ELOOP: no file of ours.
        if (errno == ENOENT) return result;
        result.status = errno == ELOOP ? Status::NotRegular : Status::Failed;
        result.error = errno;
        return result;
    }
    struct stat attributes {};
    if (::fstat(fd, &attributes) != 0) {
        result.status = Status::Failed;
        result.error = errno;
    } else if (!S_ISREG(attributes.st_mode)) {
        result.status = Status::NotRegular;
    } else if (static_cast<std::uint64_t>(attributes.st_size) > maxBytes) {
        result.status = Status::Oversized;
    } else {
        result.status = Status::Read;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = {Status::Failed, {}, errno};
                break;
            }
            if (n == 0) break;
            // A file that grew since the size check is not read past the limit.
            if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
                result = {Status::Oversized, {}, 0};
                break;
            }
            result.bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes) {
    ReadResult result = readFile(path, maxBytes);
    if (result.status != ReadResult::Status::Read) return std::nullopt;
    return std::move(result.bytes);
}

void remove(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace qiv::AtomicFile
