#pragma once

#include "CoreKit/Types.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qiv {

// Where the browser keeps "tabs.json", "library.json" and "downloads.json",
// and the one rule for a file that cannot be used: it is kept aside, never
// overwritten. Nothing here creates the folder; the first write does.
class BrowserStorageLocation {
public:
    BrowserStorageLocation() = delete;

    // No browser file is read into memory beyond this size.
    static constexpr std::size_t maxFileBytes = 64u * 1024u * 1024u;

    // "$XDG_DATA_HOME/<identifier, or "QivBrowser">/Browser".
    static std::filesystem::path directory(const std::optional<std::string>& bundleIdentifier);

    // Renames `file` to "<name without extension>.corrupt-<Unix seconds>.json"
    // beside it; when that name is taken, "-2", "-3", ... follow the seconds, so
    // an earlier kept file is never replaced. `now` defaults to the system clock.
    // The new path, or none when the
    // file could not be moved (it then stays where it is).
    static std::optional<std::filesystem::path> preserveCorrupt(const std::filesystem::path& file,
                                                                std::optional<Date> now = std::nullopt);

    // What reading a browser file found. A file that exists but cannot be read
    // (no permission, not a regular file, too large) is Unreadable: its owner
    // must then leave it alone for the whole run.
    struct Read {
        enum class Status { Missing, Read, Unreadable };
        Status status = Status::Missing;
        std::string bytes;
    };
    static Read read(const std::filesystem::path& file);
};

}  // namespace qiv
