#pragma once

#include "QivTunnel/Protocol/TunnelVPNConfiguration.h"
#include "QivTunnel/Service/TunnelStateLayout.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv {

// Why a save or removal did not happen; the text is for the user.
class TunnelConfigurationStoreError : public std::runtime_error {
public:
    enum class Kind {
        Invalid,  // the request itself cannot be stored (bad fields, too many)
        Gone,     // the configuration it names no longer exists
        Storage,  // the state folder or the file failed
    };

    TunnelConfigurationStoreError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The saved VPN configurations of every user, one root-only file per owning
// uid, replaced atomically. A file that is torn, not ours or open to others is
// read as no configurations (and logged); the next save keeps it aside as
// configurations.json.unreadable instead of losing it silently.
class TunnelConfigurationStore {
public:
    static constexpr std::size_t maxConfigurations = 32;
    static constexpr std::size_t maxFileBytes = 1024 * 1024;

    // `makeIdentifier` must give a new valid identifier on every call.
    explicit TunnelConfigurationStore(TunnelStateLayout layout, std::function<std::string()> makeIdentifier = {});

    // In the order they were first saved.
    std::vector<TunnelVPNConfiguration> load(uid_t owner) const;
    std::optional<TunnelVPNConfiguration> find(uid_t owner, const std::string& identifier) const;
    // Creates (no identifier) or replaces (a known identifier) one configuration
    // and returns it as stored. Throws TunnelConfigurationStoreError.
    TunnelVPNConfiguration save(uid_t owner, TunnelVPNConfiguration configuration);
    // False when the owner has no such configuration. Throws TunnelConfigurationStoreError.
    bool remove(uid_t owner, const std::string& identifier);

private:
    struct Read {
        std::vector<TunnelVPNConfiguration> configurations;
        bool unreadable = false;
    };
    Read read(uid_t owner) const;
    void write(uid_t owner, const std::vector<TunnelVPNConfiguration>& configurations, bool keepAside);

    TunnelStateLayout layout_;
    std::function<std::string()> makeIdentifier_;
};

}  // namespace qiv
