#pragma once

#include <stdexcept>
#include <string>

struct nl_sock;

namespace qiv {

// A failed step in changing the host's network; what() says which and why.
class HostNetworkError : public std::runtime_error {
public:
    HostNetworkError(const std::string& step, int netlinkError);
    explicit HostNetworkError(const std::string& message) : std::runtime_error(message) {}
    // libnl's error number (positive), 0 when the failure was not libnl's.
    int netlinkError() const { return netlinkError_; }

private:
    int netlinkError_ = 0;
};

// One connected rtnetlink socket of libnl-route-3.
class NetlinkSocket {
public:
    NetlinkSocket();
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    nl_sock* get() const { return socket_; }

private:
    nl_sock* socket_ = nullptr;
};

}  // namespace qiv
