#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// Whole-file reads and writes for small stored files. A write goes to a
// temporary file in the same folder, is flushed and synced to disk, gets its
// permissions and only then replaces the old file, so a reader sees either the
// old bytes or the new ones, never a mixture.
namespace AtomicFile {

// Owner read and write only.
inline constexpr std::filesystem::perms privatePermissions =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Creates the missing folders, then replaces `path` with `bytes`; the folder is
// flushed after the rename. Throws std::runtime_error (std::system_error for a
// failed call) with the reason; the old file and no temporary file then remain.
void write(const std::filesystem::path& path, std::string_view bytes,
           std::filesystem::perms permissions = privatePermissions);

// What a read found. A link is never followed; an oversized file is never
// read into memory.
struct ReadResult {
    enum class Status { Read, Missing, NotRegular, Oversized, Failed };
    Status status = Status::Missing;
    std::string bytes;  // when read
    int error = 0;      // errno, when failed
};
ReadResult readFile(const std::filesystem::path& path, std::size_t maxBytes);

// The whole file; none when it is missing, unreadable, a link or larger than
// `maxBytes`.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes);

// Deletes the file; a missing file or a failure is ignored.
void remove(const std::filesystem::path& path) noexcept;

}  // namespace AtomicFile

}  // namespace qiv
