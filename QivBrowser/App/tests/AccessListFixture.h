#pragma once

#include <sys/types.h>
#include <sys/xattr.h>

#include <endian.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qiv::test {

// Gives files POSIX access lists through their extended attributes, as
// setfacl does, without needing setfacl on the machine.
struct AccessListEntry {
    enum Tag : std::uint16_t {
        Owner = 0x01,
        User = 0x02,
        OwningGroup = 0x04,
        Group = 0x08,
        Mask = 0x10,
        Others = 0x20,
    };
    Tag tag;
    // rwx as in a mode: 4, 2, 1.
    std::uint16_t permissions;
    std::uint32_t id = 0xffffffffu;
};

enum class AccessListKind { Access, Default };

// Sets the list, its entries in the kernel's order (owner, users, owning
// group, groups, mask, everyone); 0 or the error (ENOTSUP where the file
// system keeps none).
inline int setAccessList(const std::filesystem::path& path, const std::vector<AccessListEntry>& entries,
                         AccessListKind kind = AccessListKind::Access) {
    std::string bytes;
    const auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(htole32(std::uint32_t{2}));
    for (const AccessListEntry& entry : entries) {
        put(htole16(static_cast<std::uint16_t>(entry.tag)));
        put(htole16(entry.permissions));
        put(htole32(entry.id));
    }
    const char* name = kind == AccessListKind::Access ? "system.posix_acl_access" : "system.posix_acl_default";
    return ::setxattr(path.c_str(), name, bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
}

// Takes both lists off, as `setfacl -b -k` does.
inline void clearAccessLists(const std::filesystem::path& path) {
    ::removexattr(path.c_str(), "system.posix_acl_access");
    ::removexattr(path.c_str(), "system.posix_acl_default");
}

}  // namespace qiv::test
