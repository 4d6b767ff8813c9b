#pragma once

#include "VPNKit/Control/TunnelDisconnectMarker.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace qiv {

// The marker's file, directory/tunnel/disconnect-marker.json, written
// atomically with mode 0600. A missing or unreadable file is no marker; an
// unreadable one is logged and left in place.
class TunnelDisconnectMarkerStore {
public:
    static constexpr const char* fileName = "disconnect-marker.json";
    static std::filesystem::path fileURL(const std::filesystem::path& directory);

    explicit TunnelDisconnectMarkerStore(std::filesystem::path directory);

    const std::filesystem::path& fileURL() const { return file_; }

    // Throws std::system_error or the encoder's error; the old file stays.
    void save(const TunnelDisconnectMarker& marker);
    std::optional<TunnelDisconnectMarker> load();
    // Never fails.
    void remove() noexcept;
    std::optional<TunnelHealthVerdict> startRejection(const SharedTunnelConfig& config, Date now);

private:
    std::optional<TunnelDisconnectMarker> loadLocked();

    std::filesystem::path file_;
    std::mutex lock_;
};

}  // namespace qiv
