#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qiv {

// DNS by rewriting the resolver file, where no resolver daemon owns it. The
// original goes to a root-only backup first; the new file replaces it by
// rename, or is rewritten in place where the file is a mount point (EBUSY);
// a restore puts the original back only while the file still holds what the
// tunnel wrote, so a change made meanwhile by someone else is kept.
class ResolverFileTakeover {
public:
    struct Record {
        // The file written: the resolver file, or the file its link names.
        std::filesystem::path target;
        std::filesystem::path backup;
        std::string written;
        bool operator==(const Record&) const = default;
    };
    enum class RestoreResult { Restored, ChangedMeanwhile, NoBackup, Failed };

    static constexpr std::size_t maxBytes = 65536;

    // Whether `server` is an IPv4 or IPv6 literal: the only text that may
    // become a nameserver line of a file every user reads.
    static bool isServerAddress(const std::string& server);

    // What apply() will do; nothing changes yet (the journal records it first).
    // Throws std::runtime_error when the file cannot be found or a server is
    // not an address.
    static Record plan(const std::filesystem::path& resolverFile, const std::filesystem::path& backup,
                       const std::vector<std::string>& servers);
    // Backs the original up, then writes. Throws std::runtime_error; the
    // original is then untouched.
    static void apply(const Record& record);
    // Never throws; the backup is gone afterwards unless the file could not
    // be written back.
    static RestoreResult restore(const Record& record, std::string* detail = nullptr);

    // Replaces the file's bytes: rename of a flushed temporary file, or in
    // place when the file is a mount point. Throws std::system_error.
    static void replace(const std::filesystem::path& file, const std::string& bytes);
};

}  // namespace qiv
