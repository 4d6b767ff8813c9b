#include "TestSupport/Netns/FarSide.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip6.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "TestSupport/Netns/NetnsPair.h"

namespace qiv::test {
namespace {

std::string addressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a6)) {
            ::inet_ntop(AF_INET, &a6.s6_addr[12], text, sizeof text);
        } else {
            ::inet_ntop(AF_INET6, &a6, text, sizeof text);
        }
    }
    return text;
}

int listenOn(int family, int type, int port) {
    const int fd = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage address{};
    socklen_t length;
    if (family == AF_INET) {
        auto& a = reinterpret_cast<sockaddr_in&>(address);
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof a;
    } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        auto& a = reinterpret_cast<sockaddr_in6&>(address);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 64) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The first question's name, dotted; empty when the query is malformed.
std::string questionName(const unsigned char* data, std::size_t size, std::size_t* end) {
    std::string name;
    std::size_t i = 12;
    while (i < size && data[i] != 0) {
        const std::size_t length = data[i];
        if (length > 63 || i + 1 + length > size) return {};
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(data + i + 1), length);
        i += 1 + length;
    }
    if (i + 5 > size) return {};
    *end = i + 5;  // the zero label, type and class
    return name;
}

}  // namespace

FarSide::FarSide(const std::string& farNamespace, std::filesystem::path logFile, std::string httpStatus)
    : logFile_(std::move(logFile)), httpStatus_(std::move(httpStatus)) {
    std::ofstream(logFile_, std::ios::trunc).flush();
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    std::promise<std::string> ready;
    auto readyResult = ready.get_future();
    // The thread enters the far namespace alone; sockets it opens stay there.
    thread_ = std::thread([this, farNamespace, &ready] {
        const int ns = ::open(("/run/netns/" + farNamespace).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
            if (ns >= 0) ::close(ns);
            ready.set_value("cannot enter the far namespace");
            return;
        }
        ::close(ns);
        for (int family : {AF_INET, AF_INET6}) {
            fds_.push_back(listenOn(family, SOCK_STREAM, 80));
            fds_.push_back(listenOn(family, SOCK_DGRAM, 53));
        }
        const int packets = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
        if (packets >= 0) {
            sockaddr_ll link{};
            link.sll_family = AF_PACKET;
            link.sll_protocol = htons(ETH_P_ALL);
            link.sll_ifindex = static_cast<int>(::if_nametoindex(NetnsPair::farInterface));
            if (::bind(packets, reinterpret_cast<sockaddr*>(&link), sizeof link) != 0) {
                ::close(packets);
            } else {
                fds_.push_back(packets);
            }
        }
        for (int fd : fds_) {
            if (fd < 0) {
                ready.set_value("cannot open the far servers");
                return;
            }
        }
        if (fds_.size() != 5) {
            ready.set_value("cannot watch the far link");
            return;
        }
        ready.set_value({});
        serve();
    });
    error_ = readyResult.get();
}

FarSide::~FarSide() {
    if (stopPipe_[1] >= 0) {
        const char stop = 1;
        (void)!::write(stopPipe_[1], &stop, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : fds_) {
        if (fd >= 0) ::close(fd);
    }
    for (int fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
    }
}

void FarSide::serve() {
    std::ofstream log(logFile_, std::ios::app);
    auto note = [&log](const std::string& line) {
        log << line << '\n';
        log.flush();
    };
    // fds_: tcp4, udp4, tcp6, udp6, packets.
    while (true) {
        std::vector<pollfd> polls;
        polls.push_back({stopPipe_[0], POLLIN, 0});
        for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (polls[0].revents != 0) return;
        for (std::size_t i = 1; i < polls.size(); ++i) {
            if ((polls[i].revents & POLLIN) == 0) continue;
            const int fd = polls[i].fd;
            const std::size_t index = i - 1;
            if (index == 0 || index == 2) {
                sockaddr_storage peer{};
                socklen_t length = sizeof peer;
                const int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
                if (client < 0) continue;
                // A short blocking exchange: the clients are the test's own.
                timeval limit{2, 0};
                ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                std::string request;
                char buffer[2048];
                while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
                    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    request.append(buffer, static_cast<std::size_t>(n));
                }
                std::string path = "-";
                const auto firstSpace = request.find(' ');
                if (firstSpace != std::string::npos) {
                    const auto secondSpace = request.find(' ', firstSpace + 1);
                    if (secondSpace != std::string::npos)
                        path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
                }
                note("http " + addressText(peer) + " " + path);
                const std::string answer =
                    "HTTP/1.1 " + httpStatus_ + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)!::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                ::close(client);
            } else if (index == 1 || index == 3) {
                unsigned char query[512];
                sockaddr_storage peer{};
                socklen_t length = sizeof peer;
                const ssize_t n = ::recvfrom(fd, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&peer), &length);
                if (n < 12) continue;
                std::size_t end = 0;
                const std::string name = questionName(query, static_cast<std::size_t>(n), &end);
                if (name.empty() && end == 0) continue;
                note("dns " + addressText(peer) + " " + name);
                const bool isA = query[end - 4] == 0 && query[end - 3] == 1;
                unsigned char reply[600];
                std::memcpy(reply, query, end);
                reply[2] = 0x81;  // response, recursion desired
                reply[3] = 0x80;  // recursion available, no error
                reply[4] = 0;
                reply[5] = 1;
                reply[6] = 0;
                reply[7] = isA ? 1 : 0;
                std::memset(reply + 8, 0, 4);
                std::size_t size = end;
                if (isA) {
                    const unsigned char answer[] = {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
                    std::memcpy(reply + size, answer, sizeof answer);
                    size += sizeof answer;
                    in_addr far{};
                    ::inet_pton(AF_INET, NetnsPair::farAddress, &far);
                    std::memcpy(reply + size, &far, 4);
                    size += 4;
                }
                ::sendto(fd, reply, size, 0, reinterpret_cast<sockaddr*>(&peer), length);
            } else {
                unsigned char packet[2048];
                sockaddr_ll from{};
                socklen_t length = sizeof from;
                const ssize_t n = ::recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (n <= 0 || from.sll_pkttype == PACKET_OUTGOING) continue;
                sockaddr_storage source{}, destination{};
                int protocol = -1;
                std::size_t header = 0;
                if (ntohs(from.sll_protocol) == ETH_P_IP && n >= 20) {
                    const auto* ip = reinterpret_cast<const iphdr*>(packet);
                    source.ss_family = destination.ss_family = AF_INET;
                    reinterpret_cast<sockaddr_in&>(source).sin_addr.s_addr = ip->saddr;
                    reinterpret_cast<sockaddr_in&>(destination).sin_addr.s_addr = ip->daddr;
                    protocol = ip->protocol;
                    header = static_cast<std::size_t>(ip->ihl) * 4;
                } else if (ntohs(from.sll_protocol) == ETH_P_IPV6 && n >= 40) {
                    const auto* ip = reinterpret_cast<const ip6_hdr*>(packet);
                    source.ss_family = destination.ss_family = AF_INET6;
                    reinterpret_cast<sockaddr_in6&>(source).sin6_addr = ip->ip6_src;
                    reinterpret_cast<sockaddr_in6&>(destination).sin6_addr = ip->ip6_dst;
                    protocol = ip->ip6_nxt;
                    header = 40;
                } else {
                    continue;
                }
                std::string name = "other";
                int port = 0;
                if (protocol == IPPROTO_TCP || protocol == IPPROTO_UDP) {
                    name = protocol == IPPROTO_TCP ? "tcp" : "udp";
                    if (static_cast<std::size_t>(n) >= header + 4)
                        port = (packet[header + 2] << 8) | packet[header + 3];
                } else if (protocol == IPPROTO_ICMP) {
                    name = "icmp";
                } else if (protocol == IPPROTO_ICMPV6) {
                    name = "icmp6";
                }
                note("packet " + addressText(source) + " " + addressText(destination) + " " + name + " " +
                     std::to_string(port));
            }
        }
    }
}

std::vector<FarEvent> FarSide::read(const std::filesystem::path& logFile) {
    std::vector<FarEvent> events;
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        FarEvent event;
        words >> event.kind >> event.source;
        std::getline(words, event.detail);
        if (!event.detail.empty() && event.detail.front() == ' ') event.detail.erase(0, 1);
        events.push_back(std::move(event));
    }
    return events;
}

}  // namespace qiv::test
