#pragma once

#include "VPNKit/Network/TunnelNetworkSettings.h"

#include <string>

namespace qiv {

// The tunnel's TUN link: opened (not persistent, so it vanishes with its last
// descriptor) and configured through libnl-route-3. Without IPv6 the link
// gets address generation NONE before it comes up, so it never holds even a
// link-local IPv6 address.
class TunDevice {
public:
    // Opens a new TUN device named after the pattern ("qiv%d": the kernel
    // picks the number). Throws HostNetworkError.
    static TunDevice open(const std::string& namePattern = "qiv%d");

    TunDevice(TunDevice&& other) noexcept;
    TunDevice& operator=(TunDevice&& other) noexcept;
    TunDevice(const TunDevice&) = delete;
    TunDevice& operator=(const TunDevice&) = delete;
    ~TunDevice();

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    int index() const { return index_; }

    // Address(es), MTU, address generation, up. Throws HostNetworkError.
    void configure(const TunnelNetworkSettings& settings);
    // Closes the descriptor: the link goes away.
    void close() noexcept;

    // The prefix length of a dotted IPv4 mask; -1 when it is not a mask.
    static int prefixLength(const std::string& mask);

private:
    TunDevice() = default;

    int fd_ = -1;
    std::string name_;
    int index_ = 0;
};

}  // namespace qiv
