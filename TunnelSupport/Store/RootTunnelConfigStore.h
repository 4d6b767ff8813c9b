#pragma once

#include "CoreKit/Types.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// Why the root store refused or failed; description() is the user's text.
class RootTunnelConfigStoreError : public std::exception {
public:
    enum class Kind { InsecureDirectory, InsecureFile, TooLarge, IO };

    static RootTunnelConfigStoreError insecureDirectory(std::string detail);
    static RootTunnelConfigStoreError insecureFile(std::string detail);
    static RootTunnelConfigStoreError tooLarge(std::int64_t bytes);
    static RootTunnelConfigStoreError io(std::string operation, int errorNumber);

    Kind kind() const { return kind_; }
    // The detail of the insecure cases, the operation of IO.
    const std::string& detail() const { return detail_; }
    std::int64_t bytes() const { return bytes_; }
    int errorNumber() const { return errorNumber_; }

    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    RootTunnelConfigStoreError(Kind kind, std::string detail, std::int64_t bytes, int errorNumber);

    Kind kind_;
    std::string detail_;
    std::int64_t bytes_;
    int errorNumber_;
    std::string description_;
};

// The one payload the tunnel program was handed, in a file that feeds a
// privileged process: no symbolic links, the expected owner, nothing for group
// or others, a size limit, and replacement through a flushed temporary file
// and one rename, so a reader sees the old or the new file, never a part.
// Stores bytes; never parses them.
class RootTunnelConfigStore {
public:
    using Error = RootTunnelConfigStoreError;

    static constexpr std::string_view fileName = "tunnel-config.json";
    static constexpr std::size_t maxBytes = 1048576;
    static std::filesystem::path defaultDirectory();

    // temporaryName must return a different text on every call.
    RootTunnelConfigStore(std::filesystem::path directory, uid_t expectedOwner,
                          std::function<std::string()> temporaryName);

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path fileURL() const { return directory_ / fileName; }

    // All throw Error.
    void save(const Bytes& data);
    std::optional<Bytes> load();
    // Removing an absent file succeeds.
    void clear();

private:
    // False when the directory does not exist and `missingIsFine`.
    bool checkDirectory(bool missingIsFine, struct stat* attributes) const;
    void prepareDirectory() const;

    std::filesystem::path directory_;
    uid_t expectedOwner_;
    std::function<std::string()> temporaryName_;
    std::mutex lock_;
};

}  // namespace qiv
