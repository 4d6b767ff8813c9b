#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qiv {

// The directory shared by the programs of one application group, or a
// private fallback directory when the platform has no container for it.
// Linux has no application-group containers, so the platform lookup gives
// none and the fallback is used; tests may pass a lookup of their own.
class AppGroupContainer {
public:
    // The container directory of a group, or none.
    using ContainerLookup = std::function<std::optional<std::filesystem::path>(const std::string& groupIdentifier)>;

    // Never fails. The identifier is trimmed of white space and line breaks
    // (blank means none). Without a container the directory is
    // `fallbackDirectory`, or by default "Veltrasso" inside the user's data
    // directory ($XDG_DATA_HOME; the temporary directory when there is none),
    // created with any missing parents; a failure to create it is ignored and
    // shows up at the first write. A shared container is used as it is.
    explicit AppGroupContainer(std::optional<std::string> groupIdentifier,
                               std::optional<std::filesystem::path> fallbackDirectory = std::nullopt,
                               const ContainerLookup& containerLookup = platformContainer);

    const std::optional<std::string>& groupIdentifier() const { return groupIdentifier_; }
    const std::filesystem::path& directoryURL() const { return directoryURL_; }
    // Whether directoryURL() is the group's own container.
    bool isShared() const { return isShared_; }

    // The directory `name` inside directoryURL(), created with any missing
    // parents; a failure to create it is ignored. `name` is always taken as
    // relative to the container.
    std::filesystem::path subdirectory(const std::string& name) const;

    // The platform's container for a group; none on Linux.
    static std::optional<std::filesystem::path> platformContainer(const std::string& groupIdentifier);
    // "Veltrasso" inside the user's data directory.
    static std::filesystem::path defaultFallbackDirectory();

    bool operator==(const AppGroupContainer&) const = default;

private:
    std::optional<std::string> groupIdentifier_;
    std::filesystem::path directoryURL_;
    bool isShared_ = false;
};

}  // namespace qiv
