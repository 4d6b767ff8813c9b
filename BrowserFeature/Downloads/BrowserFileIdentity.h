#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// Which file a partial download is writing: the volume (its UUID, or "dev:"
// and the device number), the inode, the birth time in nanoseconds and the
// owner mark. Two identities are the same file only when all four are equal.
struct BrowserFileIdentity {
    std::string volume;
    std::int64_t inode = 0;
    std::optional<std::int64_t> createdNanoseconds;
    std::optional<std::string> marker;

    bool operator==(const BrowserFileIdentity&) const = default;
};

}  // namespace qiv
