#pragma once

#include "CoreKit/Types.h"

#include <cstddef>
#include <exception>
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

    // No browser file is read into memory beyond this size; a store whose
    // records have limits reads less (its own bound).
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
        // Unreadable because it is larger than the bound.
        bool oversized = false;
    };
    static Read read(const std::filesystem::path& file, std::size_t maxBytes = maxFileBytes);

    // What a store's load gave: the value (none: the file is there but
    // unreadable) and, when the file was kept aside, where it went.
    template <class T>
    struct Loaded {
        std::optional<T> value;
        std::optional<std::filesystem::path> setAside;
    };

    // The three outcomes of loading a browser file: missing gives `empty`; an
    // existing file that cannot be read gives none; bytes that `decode` refuses
    // (by throwing or with none), and a file larger than `maxBytes` (which no
    // save of the store can have written), are kept aside and give `empty`, or
    // none when they could not be kept aside (so that no later save writes
    // over them).
    template <class T, class Decode>
    static std::optional<T> load(const std::filesystem::path& file, Decode decode, T empty) {
        return loadReporting(file, std::move(decode), std::move(empty)).value;
    }
    // The same, also saying where a file was kept aside.
    template <class T, class Decode>
    static Loaded<T> loadReporting(const std::filesystem::path& file, Decode decode, T empty,
                                   std::size_t maxBytes = maxFileBytes, std::optional<Date> now = std::nullopt) {
        Read found = read(file, maxBytes);
        if (found.status == Read::Status::Missing) return {std::move(empty), std::nullopt};
        if (found.status == Read::Status::Unreadable && !found.oversized) return {};
        std::optional<T> decoded;
        if (!found.oversized) {
            try {
                decoded = decode(found.bytes);
            } catch (const std::exception&) {
                decoded.reset();
            }
        }
        if (decoded) return {std::move(decoded), std::nullopt};
        auto kept = preserveCorrupt(file, now);
        if (!kept) return {};
        return {std::move(empty), std::move(kept)};
    }
};

}  // namespace qiv
