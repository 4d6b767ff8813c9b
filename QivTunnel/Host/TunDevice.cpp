#include "QivTunnel/Host/TunDevice.h"

#include "QivTunnel/Host/NetlinkSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_addr.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/link/inet6.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

namespace qiv {
namespace {

struct TunDeviceAddrFree {
    void operator()(nl_addr* a) const { nl_addr_put(a); }
};
struct RtnlAddrFree {
    void operator()(rtnl_addr* a) const { rtnl_addr_put(a); }
};
struct LinkFree {
    void operator()(rtnl_link* l) const { rtnl_link_put(l); }
};

void addAddress(nl_sock* socket, int index, int family, const std::string& text, unsigned flags) {
    nl_addr* parsed = nullptr;
    if (const int error = nl_addr_parse(text.c_str(), family, &parsed); error < 0) {
        throw HostNetworkError("address " + text, error);
    }
    std::unique_ptr<nl_addr, TunDeviceAddrFree> local(parsed);
    std::unique_ptr<rtnl_addr, RtnlAddrFree> address(rtnl_addr_alloc());
    rtnl_addr_set_ifindex(address.get(), index);
    rtnl_addr_set_family(address.get(), family);
    if (const int error = rtnl_addr_set_local(address.get(), local.get()); error < 0) {
        throw HostNetworkError("address " + text, error);
    }
    if (flags != 0) rtnl_addr_set_flags(address.get(), flags);
    if (const int error = rtnl_addr_add(socket, address.get(), 0); error < 0) {
        throw HostNetworkError("address " + text, error);
    }
}

}  // namespace

TunDevice TunDevice::open(const std::string& namePattern) {
    TunDevice device;
    device.fd_ = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (device.fd_ < 0) throw HostNetworkError(std::string("open /dev/net/tun: ") + std::strerror(errno));
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, namePattern.c_str(), IFNAMSIZ - 1);
    if (::ioctl(device.fd_, TUNSETIFF, &request) != 0) {
        throw HostNetworkError(std::string("TUNSETIFF: ") + std::strerror(errno));
    }
    device.name_ = request.ifr_name;
    device.index_ = static_cast<int>(::if_nametoindex(device.name_.c_str()));
    if (device.index_ == 0) throw HostNetworkError("the new TUN link has no index");
    return device;
}

TunDevice::TunDevice(TunDevice&& other) noexcept : fd_(other.fd_), name_(std::move(other.name_)), index_(other.index_) {
    other.fd_ = -1;
}

TunDevice& TunDevice::operator=(TunDevice&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        name_ = std::move(other.name_);
        index_ = other.index_;
        other.fd_ = -1;
    }
    return *this;
}

TunDevice::~TunDevice() {
    close();
}

void TunDevice::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int TunDevice::prefixLength(const std::string& mask) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, mask.c_str(), &parsed) != 1) return -1;
    const std::uint32_t bits = ntohl(parsed.s_addr);
    const int ones = std::popcount(bits);
    // Contiguous ones from the top only.
    if (ones != 32 && (bits << ones) != 0) return -1;
    return ones;
}

void TunDevice::configure(const TunnelNetworkSettings& settings) {
    NetlinkSocket socket;
    std::unique_ptr<rtnl_link, LinkFree> change(rtnl_link_alloc());
    rtnl_link* current = nullptr;
    if (const int error = rtnl_link_get_kernel(socket.get(), index_, nullptr, &current); error < 0) {
        throw HostNetworkError("link " + name_, error);
    }
    std::unique_ptr<rtnl_link, LinkFree> link(current);

    // Its own request before the link comes up, or the kernel gives the link
    // a link-local IPv6 address the moment it is up.
    if (!settings.ipv6) {
        std::unique_ptr<rtnl_link, LinkFree> mode(rtnl_link_alloc());
        rtnl_link_inet6_set_addr_gen_mode(mode.get(), IN6_ADDR_GEN_MODE_NONE);
        if (const int error = rtnl_link_change(socket.get(), link.get(), mode.get(), 0); error < 0) {
            throw HostNetworkError("IPv6 address generation of " + name_, error);
        }
    }

    const int prefix = prefixLength(settings.ipv4SubnetMask);
    if (prefix < 0) throw HostNetworkError("not a subnet mask: " + settings.ipv4SubnetMask);
    addAddress(socket.get(), index_, AF_INET, settings.ipv4Address + "/" + std::to_string(prefix), 0);
    if (settings.ipv6) {
        addAddress(socket.get(), index_, AF_INET6,
                   settings.ipv6->address + "/" + std::to_string(settings.ipv6->prefixLength), IFA_F_NODAD);
    }

    if (settings.mtu > 0) rtnl_link_set_mtu(change.get(), static_cast<unsigned>(settings.mtu));
    rtnl_link_set_flags(change.get(), IFF_UP);
    if (const int error = rtnl_link_change(socket.get(), link.get(), change.get(), 0); error < 0) {
        throw HostNetworkError("bring up " + name_, error);
    }
}

}  // namespace qiv
