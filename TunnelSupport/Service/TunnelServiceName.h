#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qiv {

// The name under which the tunnel program offers its configuration service,
// as its manifest declares it ({"configurationService": name}).
// The name becomes a socket in the tunnel's runtime folder.
namespace TunnelServiceName {

// Usable: not empty, no unexpanded build setting "$(", not starting with ".",
// and a plain file name of at most 100 bytes (no "/", no NUL).
bool isUsable(std::string_view name);

// The declared name when it is usable, unchanged (not trimmed); nothing otherwise.
std::optional<std::string> read(const std::optional<nlohmann::json>& description);

}  // namespace TunnelServiceName
}  // namespace qiv
