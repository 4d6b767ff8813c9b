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
    const AtomicFile::ReadResult file = AtomicFile::readFile(file_, maxMarkerBytes);
    if (file.status == AtomicFile::ReadResult::Status::Missing) return std::nullopt;
    if (file.status == AtomicFile::ReadResult::Status::Failed) {
        qCWarning(Log::tunnel()).noquote()
            << QString::fromStdString(std::string("断开标记无法打开，按无标记处理：") + std::strerror(file.error));
        return std::nullopt;
    }
    const bool readable = file.status == AtomicFile::ReadResult::Status::Read;
    const std::string& text = file.bytes;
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
