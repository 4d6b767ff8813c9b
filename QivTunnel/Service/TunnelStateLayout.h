#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qiv {

// Where the tunnel program keeps what it stores for each user, under its
// state folder (root only, 0700 all the way down):
//   users/<uid>/configurations.json   the user's saved VPN configurations
//   users/<uid>/config/               the root store of the payload handed over (tunnel-config.json)
//   users/<uid>/tunnel/               the disconnect marker
// The host side reads a start's payload from the owner's root store.
class TunnelStateLayout {
public:
    explicit TunnelStateLayout(std::filesystem::path stateFolder) : state_(std::move(stateFolder)) {}

    const std::filesystem::path& stateFolder() const { return state_; }
    std::filesystem::path userFolder(uid_t owner) const { return state_ / "users" / std::to_string(owner); }
    std::filesystem::path configurationsFile(uid_t owner) const { return userFolder(owner) / "configurations.json"; }
    std::filesystem::path rootStoreFolder(uid_t owner) const { return userFolder(owner) / "config"; }
    // TunnelDisconnectMarkerStore's directory (it adds tunnel/ itself).
    std::filesystem::path markerFolder(uid_t owner) const { return userFolder(owner); }

    // Creates the folders down to the user's own (0700, owned by this process's
    // user) and checks each: a real directory, ours, closed to others. Nothing
    // when it is fine; otherwise why not.
    std::optional<std::string> prepareUserFolder(uid_t owner) const;

private:
    std::filesystem::path state_;
};

}  // namespace qiv
