#include "VPNSystem/Install/ApplicationInstallLayout.h"

#include <system_error>

namespace qiv {

std::filesystem::path ApplicationInstallLayout::installer(const std::filesystem::path& prefix) {
    return prefix / "libexec" / "qiv-tunnel-install";
}

std::filesystem::path ApplicationInstallLayout::tunnelCopy(const std::filesystem::path& prefix) {
    return prefix / "share" / "qiv-browser" / "tunnel";
}

bool ApplicationInstallLayout::isPresent(const std::filesystem::path& prefix) {
    std::error_code error;
    return std::filesystem::is_regular_file(installer(prefix), error) &&
           std::filesystem::is_directory(tunnelCopy(prefix), error);
}

}  // namespace qiv
