#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// Finds the process's own TUN descriptor by scanning its descriptors, for the
// engine that runs on it.
namespace TunnelFileDescriptor {

inline constexpr int highestDescriptor = 1024;
inline constexpr std::string_view defaultNamePrefix = "qiv";

// The TUN interface name behind a descriptor, or nothing when it is not a TUN
// descriptor (TUNGETIFF fails on every other kind).
std::optional<std::string> tunInterfaceName(int fd);

// The lowest descriptor from 0 to 1024 whose TUN interface name begins with
// the prefix.
std::optional<int> locate(std::string_view namePrefix = defaultNamePrefix,
                          const std::function<std::optional<std::string>(int)>& interfaceName = tunInterfaceName);

}  // namespace TunnelFileDescriptor
}  // namespace qiv
