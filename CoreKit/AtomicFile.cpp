#include "CoreKit/AtomicFile.h"

#include <QtCore/QFile>

#include <atomic>
#include <cerrno>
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

std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > static_cast<qint64>(maxBytes)) return std::nullopt;
    // One byte more than allowed tells a file that grew since the size check.
    const QByteArray bytes = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > static_cast<qsizetype>(maxBytes)) return std::nullopt;
    return bytes.toStdString();
}

void remove(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace qiv::AtomicFile
