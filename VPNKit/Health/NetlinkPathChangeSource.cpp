#include "VPNKit/Health/NetlinkPathChangeSource.h"

#include "CoreKit/Log.h"

#include <QtCore/QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qiv {

NetlinkPathChangeSource::NetlinkPathChangeSource(std::function<void()> onPathChanged, QObject* parent)
    : QObject(parent), onPathChanged_(std::move(onPathChanged)) {}

NetlinkPathChangeSource::~NetlinkPathChangeSource() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool NetlinkPathChangeSource::batchChangesPath(std::span<const std::uint8_t> batch) {
    std::size_t offset = 0;
    while (batch.size() - offset >= sizeof(nlmsghdr)) {
        nlmsghdr header{};
        // Copied out: a batch from anywhere need not be aligned for the header.
        std::memcpy(&header, batch.data() + offset, sizeof header);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > batch.size() - offset) return false;
        switch (header.nlmsg_type) {
            case RTM_NEWLINK:
            case RTM_DELLINK:
            case RTM_NEWADDR:
            case RTM_DELADDR:
            case RTM_NEWROUTE:
            case RTM_DELROUTE: return true;
            default: break;
        }
        offset += NLMSG_ALIGN(header.nlmsg_len);
        if (offset >= batch.size()) break;
    }
    return false;
}

bool NetlinkPathChangeSource::start() {
    if (fd_ >= 0) return true;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        qCWarning(Log::tunnel()).noquote() << "无法打开路由通知套接字：" << std::strerror(errno);
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        qCWarning(Log::tunnel()).noquote() << "无法订阅路由通知：" << std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read, this);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
    return true;
}

void NetlinkPathChangeSource::readAvailable() {
    alignas(nlmsghdr) std::array<std::uint8_t, 16384> buffer{};
    bool changed = false;
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t n =
            ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The kernel dropped notices we had no room for: assume the worst.
            if (errno == ENOBUFS) changed = true;
            break;
        }
        if (n == 0) break;
        // Only the kernel speaks for the routing table; anything else is ignored.
        if (sender.nl_pid != 0) continue;
        if (batchChangesPath(std::span(buffer.data(), static_cast<std::size_t>(n)))) changed = true;
    }
    if (changed && onPathChanged_) onPathChanged_();
}

}  // namespace qiv
