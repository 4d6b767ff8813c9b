#include "VPNKit/Network/TunnelFileDescriptor.h"

#include <linux/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>

#include <cstring>

namespace qiv::TunnelFileDescriptor {

std::optional<std::string> tunInterfaceName(int fd) {
    ifreq request{};
    if (::ioctl(fd, TUNGETIFF, &request) != 0) return std::nullopt;
    return std::string(request.ifr_name, ::strnlen(request.ifr_name, IFNAMSIZ));
}

std::optional<int> locate(std::string_view namePrefix,
                          const std::function<std::optional<std::string>(int)>& interfaceName) {
    for (int fd = 0; fd <= highestDescriptor; ++fd) {
        const auto name = interfaceName(fd);
        if (name && std::string_view(*name).substr(0, namePrefix.size()) == namePrefix) return fd;
    }
    return std::nullopt;
}

}  // namespace qiv::TunnelFileDescriptor
