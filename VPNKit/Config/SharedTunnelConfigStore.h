#pragma once

#include "VPNKit/Config/SharedTunnelConfig.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace qiv {

class SharedTunnelConfigStoreError : public std::exception {
public:
    enum class Kind { NotFound, Corrupted };

    static SharedTunnelConfigStoreError notFound() { return SharedTunnelConfigStoreError(Kind::NotFound); }
    static SharedTunnelConfigStoreError corrupted() { return SharedTunnelConfigStoreError(Kind::Corrupted); }

    Kind kind() const { return kind_; }
    const char* what() const noexcept override {
        return kind_ == Kind::NotFound ? "shared tunnel configuration not found"
                                       : "shared tunnel configuration corrupted";
    }
    bool operator==(const SharedTunnelConfigStoreError& other) const { return kind_ == other.kind_; }

private:
    explicit SharedTunnelConfigStoreError(Kind kind) : kind_(kind) {}
    Kind kind_;
};

// The file hand-over of the configuration to the tunnel:
// directory/tunnel/shared-config.json, beside the disconnect marker. The file
// carries the proxy credential, so the folder is kept to its owner (0700) and
// the file is 0600 whatever the umask. Any thread may call it.
class SharedTunnelConfigStore {
public:
    static constexpr const char* subdirectory = "tunnel";
    static constexpr const char* fileName = "shared-config.json";
    // Twice the largest payload the tunnel accepts; a larger file is not ours.
    static constexpr std::size_t maxFileBytes = 2 * 1024 * 1024;

    // The provider-configuration entry of a VPN configuration whose tunnel
    // starts from this store: the store's directory, an absolute path.
    static constexpr const char* providerConfigurationKey = "com.veltrasso.shared-config-directory";

    // Touches no file.
    explicit SharedTunnelConfigStore(const std::filesystem::path& directory);

    // The provider configuration naming `directory` (absolute) alone.
    static nlohmann::json providerConfiguration(const std::filesystem::path& directory);
    // The directory a provider configuration names: an absolute path without
    // "." or ".." parts; nothing for anything else.
    static std::optional<std::filesystem::path> directoryIn(const std::optional<nlohmann::json>& providerConfiguration);

    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& fileURL() const { return file_; }
    const std::filesystem::path& markerFileURL() const { return markerFile_; }

    // Replaces the stored configuration atomically. Throws the encoder's
    // error, std::system_error or std::runtime_error; the old file then stays.
    void save(const SharedTunnelConfig& config);
    // Throws SharedTunnelConfigStoreError, or std::system_error when the file
    // cannot be read.
    SharedTunnelConfig load();
    // Deletes the configuration and the disconnect marker; never fails.
    void remove() noexcept;

private:
    void prepareFolder() const;

    std::filesystem::path directory_;
    std::filesystem::path file_;
    std::filesystem::path markerFile_;
    std::mutex lock_;
};

}  // namespace qiv
