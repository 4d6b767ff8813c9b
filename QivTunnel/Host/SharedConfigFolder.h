#pragma once

#include "VPNKit/Config/SharedTunnelConfig.h"
#include "VPNKit/Config/SharedTunnelConfigStore.h"
#include "VPNKit/Control/TunnelDisconnectMarker.h"

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace qiv {

// Why a user's shared configuration folder cannot be used; the text is for the user.
class SharedConfigFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A user's shared configuration folder (directory/tunnel/, written by the
// application's SharedTunnelConfigStore) as the program, running as root,
// reads it at a start and a reload. The path comes from the user, so it is
// opened one part at a time below the directory without following a link, and
// trusted only as far as the user could have written it: the user can reach
// the directory (every folder on the way searchable by them; anything else
// gets the answer a missing directory gets), the directory is the
// user's (or root's) and nobody else may write into it, the folder and the
// files are the user's and closed to everyone else, the files are regular and
// small. The disconnect marker of a tunnel started from here lives beside the
// configuration, so that the application's removal clears both.
class SharedConfigFolder {
public:
    static constexpr std::size_t maxFileBytes = SharedTunnelConfigStore::maxFileBytes;

    // Throws SharedConfigFolderError.
    static SharedConfigFolder open(const std::filesystem::path& directory, uid_t owner);

    SharedConfigFolder(SharedConfigFolder&& other) noexcept;
    SharedConfigFolder& operator=(SharedConfigFolder&& other) noexcept;
    SharedConfigFolder(const SharedConfigFolder&) = delete;
    SharedConfigFolder& operator=(const SharedConfigFolder&) = delete;
    ~SharedConfigFolder();

    // The configuration; throws SharedConfigFolderError when it is missing,
    // unsafe, oversized or does not decode.
    SharedTunnelConfig loadConfig() const;
    // The marker; nothing when it is missing or anything is wrong with it.
    std::optional<TunnelDisconnectMarker> loadMarker() const;
    // Replaces the marker atomically, as a file of the owner's. Throws
    // SharedConfigFolderError.
    void saveMarker(const TunnelDisconnectMarker& marker) const;

private:
    SharedConfigFolder(int folder, uid_t owner) : folder_(folder), owner_(owner) {}

    int folder_ = -1;
    uid_t owner_ = 0;
};

}  // namespace qiv
