#include "TunnelSupport/Service/TunnelServiceName.h"

#include "TunnelSupport/Service/TunnelManifestKeys.h"

namespace qiv::TunnelServiceName {
namespace {

// Leaves room in sockaddr_un's 108 bytes for the runtime folder's short name.
constexpr std::size_t maxNameBytes = 100;

}  // namespace

bool isUsable(std::string_view name) {
    if (name.empty() || name.size() > maxNameBytes) return false;
    if (name.find("$(") != std::string_view::npos || name.front() == '.') return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> read(const std::optional<nlohmann::json>& description) {
    if (!description || !description->is_object() || description->empty()) return std::nullopt;
    const auto name = description->find(TunnelManifestKeys::configurationService);
    if (name == description->end() || !name->is_string()) return std::nullopt;
    const auto& text = name->get_ref<const std::string&>();
    if (!isUsable(text)) return std::nullopt;
    return text;
}

}  // namespace qiv::TunnelServiceName
