#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace qiv {
namespace {

// Far more than a marker ever needs; a larger file is not one.
constexpr std::size_t maxMarkerBytes = 64 * 1024;

}  // namespace

std::filesystem::path TunnelDisconnectMarkerStore::fileURL(const std::filesystem::path& directory) {
    return directory / "tunnel" / fileName;
}

TunnelDisconnectMarkerStore::TunnelDisconnectMarkerStore(std::filesystem::path directory) : file_(fileURL(directory)) {}

void TunnelDisconnectMarkerStore::save(const TunnelDisconnectMarker& marker) {
    const std::string bytes = marker.encoded();
    std::lock_guard guard(lock_);
    AtomicFile::write(file_, bytes);
}

std::optional<TunnelDisconnectMarker> TunnelDisconnectMarkerStore::loadLocked() {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            qCWarning(Log::tunnel()).noquote()
                << QString::fromStdString(std::string("断开标记无法打开，按无标记处理：") + std::strerror(errno));
        return std::nullopt;
    }
    std::string text;
    struct stat attributes {};
    bool readable = ::fstat(fd, &attributes) == 0 && S_ISREG(attributes.st_mode) &&
                    static_cast<std::size_t>(attributes.st_size) <= maxMarkerBytes;
    if (readable) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readable = false;
            if (n <= 0 || text.size() + static_cast<std::size_t>(n) > maxMarkerBytes) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    auto marker = readable ? TunnelDisconnectMarker::decode(text) : std::nullopt;
    if (!marker) qCWarning(Log::tunnel()) << "断开标记无法读取，按无标记处理";
    return marker;
}

std::optional<TunnelDisconnectMarker> TunnelDisconnectMarkerStore::load() {
    std::lock_guard guard(lock_);
    return loadLocked();
}

void TunnelDisconnectMarkerStore::remove() noexcept {
    std::lock_guard guard(lock_);
    ::unlink(file_.c_str());
}

std::optional<TunnelHealthVerdict> TunnelDisconnectMarkerStore::startRejection(const SharedTunnelConfig& config,
                                                                               Date now) {
    std::optional<TunnelDisconnectMarker> marker;
    {
        std::lock_guard guard(lock_);
        marker = loadLocked();
    }
    return marker ? marker->startRejection(config, now) : std::nullopt;
}

}  // namespace qiv
