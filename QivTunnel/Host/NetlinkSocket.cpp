#include "QivTunnel/Host/NetlinkSocket.h"

#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>

#include <cstdlib>

namespace qiv {

HostNetworkError::HostNetworkError(const std::string& step, int netlinkError)
    : std::runtime_error(step + ": " + nl_geterror(netlinkError)), netlinkError_(std::abs(netlinkError)) {}

NetlinkSocket::NetlinkSocket() {
    socket_ = nl_socket_alloc();
    if (socket_ == nullptr) throw HostNetworkError("netlink socket", -NLE_NOMEM);
    if (const int error = nl_connect(socket_, NETLINK_ROUTE); error < 0) {
        nl_socket_free(socket_);
        socket_ = nullptr;
        throw HostNetworkError("netlink connect", error);
    }
}

NetlinkSocket::~NetlinkSocket() {
    if (socket_ != nullptr) nl_socket_free(socket_);
}

}  // namespace qiv
