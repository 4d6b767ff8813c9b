#include "QivTunnel/Host/ResolverFileTakeover.h"

#include "CoreKit/AtomicFile.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace qiv {
namespace {

void resolverFileTakeoverWriteAll(int fd, const std::string& bytes, const std::string& what) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), what);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool ResolverFileTakeover::isServerAddress(const std::string& server) {
    unsigned char bytes[16];
    // The parser stops at a NUL; what follows it would still be written.
    if (server.find('\0') != std::string::npos) return false;
    return ::inet_pton(AF_INET, server.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, server.c_str(), bytes) == 1;
}

ResolverFileTakeover::Record ResolverFileTakeover::plan(const std::filesystem::path& resolverFile,
                                                        const std::filesystem::path& backup,
                                                        const std::vector<std::string>& servers) {
    for (const auto& server : servers) {
        // Never echoed: a line feed in it would forge lines in the log too.
        if (!isServerAddress(server)) throw std::runtime_error("a DNS server is not an IP address");
    }
    std::error_code error;
    std::filesystem::path target = resolverFile;
    if (std::filesystem::is_symlink(resolverFile, error)) target = std::filesystem::canonical(resolverFile, error);
    if (error || !std::filesystem::is_regular_file(target, error)) {
        throw std::runtime_error("resolver file not found: " + resolverFile.string());
    }
    std::string text = "# written by qiv-tunnel while the tunnel is up; restored when it stops\n";
    for (const auto& server : servers) text += "nameserver " + server + "\n";
    return Record{target, backup, text};
}

void ResolverFileTakeover::replace(const std::filesystem::path& file, const std::string& bytes) {
    std::string temporary = (file.parent_path() / ".qiv-tunnel-resolv.XXXXXX").string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) {
        try {
            resolverFileTakeoverWriteAll(fd, bytes, "write " + temporary);
            if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
                throw std::system_error(errno, std::generic_category(), "flush " + temporary);
            }
        } catch (...) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throw;
        }
        ::close(fd);
        if (::rename(temporary.c_str(), file.c_str()) == 0) return;
        const int renameError = errno;
        ::unlink(temporary.c_str());
        if (renameError != EBUSY)
            throw std::system_error(renameError, std::generic_category(), "rename " + file.string());
    } else if (errno != EROFS && errno != EACCES) {
        throw std::system_error(errno, std::generic_category(), "temporary file beside " + file.string());
    }
    // A mount point (a bind mount over the file) cannot be renamed over.
    const int in = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) throw std::system_error(errno, std::generic_category(), "open " + file.string());
    try {
        resolverFileTakeoverWriteAll(in, bytes, "write " + file.string());
        ::fsync(in);
    } catch (...) {
        ::close(in);
        throw;
    }
    ::close(in);
}

void ResolverFileTakeover::apply(const Record& record) {
    const auto original = AtomicFile::read(record.target, maxBytes);
    if (!original) throw std::runtime_error("cannot read " + record.target.string());
    AtomicFile::write(record.backup, *original);
    replace(record.target, record.written);
}

ResolverFileTakeover::RestoreResult ResolverFileTakeover::restore(const Record& record, std::string* detail) {
    const auto current = AtomicFile::read(record.target, maxBytes);
    if (current != record.written) {
        // Someone wrote the file after us: theirs is newer than our backup.
        AtomicFile::remove(record.backup);
        return RestoreResult::ChangedMeanwhile;
    }
    const auto original = AtomicFile::read(record.backup, maxBytes);
    if (!original) return RestoreResult::NoBackup;
    try {
        replace(record.target, *original);
    } catch (const std::exception& error) {
        if (detail) *detail = error.what();
        return RestoreResult::Failed;
    }
    AtomicFile::remove(record.backup);
    return RestoreResult::Restored;
}

}  // namespace qiv
