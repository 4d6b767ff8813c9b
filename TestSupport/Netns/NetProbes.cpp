#include "TestSupport/Netns/NetProbes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qiv::test {
namespace {

bool makeAddress(const std::string& text, int port, sockaddr_storage* address, socklen_t* length) {
    *address = {};
    auto& a4 = reinterpret_cast<sockaddr_in&>(*address);
    auto& a6 = reinterpret_cast<sockaddr_in6&>(*address);
    if (::inet_pton(AF_INET, text.c_str(), &a4.sin_addr) == 1) {
        a4.sin_family = AF_INET;
        a4.sin_port = htons(static_cast<std::uint16_t>(port));
        *length = sizeof a4;
        return true;
    }
    if (::inet_pton(AF_INET6, text.c_str(), &a6.sin6_addr) == 1) {
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(static_cast<std::uint16_t>(port));
        *length = sizeof a6;
        return true;
    }
    return false;
}

// Waits for the events; 0, or a negative errno.
int waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -ETIMEDOUT;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -errno;
        if (n > 0) return 0;
    }
}

// Binds to `source` when one is given; 0, or a negative errno.
int bindSource(int fd, const std::string& source) {
    if (source.empty()) return 0;
    sockaddr_storage local{};
    socklen_t length = 0;
    if (!makeAddress(source, 0, &local, &length)) return -EINVAL;
    return ::bind(fd, reinterpret_cast<sockaddr*>(&local), length) == 0 ? 0 : -errno;
}

}  // namespace

int httpGet(const std::string& address, int port, const std::string& path, std::chrono::milliseconds limit,
            const std::string& source) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    sockaddr_storage target{};
    socklen_t length = 0;
    if (!makeAddress(address, port, &target, &length)) return -EINVAL;
    const int fd = ::socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -errno;
    int result = bindSource(fd, source);
    if (result == 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&target), length) != 0 && errno != EINPROGRESS) {
        result = -errno;
    }
    if (result == 0) result = waitFor(fd, POLLOUT, deadline);
    if (result == 0) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) result = -error;
    }
    if (result == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + address + "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) result = -errno;
    }
    std::string answer;
    while (result == 0 && answer.find("\r\n") == std::string::npos) {
        result = waitFor(fd, POLLIN, deadline);
        if (result != 0) break;
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) result = errno == EAGAIN ? 0 : -errno;
        if (n == 0) result = -ECONNRESET;
        if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (result != 0) return result;
    // "HTTP/1.1 204 ..."
    const auto space = answer.find(' ');
    if (space == std::string::npos || answer.size() < space + 4) return -EPROTO;
    return std::atoi(answer.substr(space + 1, 3).c_str());
}

std::string dnsQuery(const std::string& server, const std::string& name, std::chrono::milliseconds limit,
                     const std::string& source) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    sockaddr_storage target{};
    socklen_t length = 0;
    if (!makeAddress(server, 53, &target, &length)) return "error:" + std::to_string(EINVAL);
    std::vector<unsigned char> query = {0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
    std::size_t start = 0;
    while (start <= name.size()) {
        auto dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        query.push_back(static_cast<unsigned char>(dot - start));
        query.insert(query.end(), name.begin() + static_cast<long>(start), name.begin() + static_cast<long>(dot));
        start = dot + 1;
    }
    query.insert(query.end(), {0, 0, 1, 0, 1});
    const int fd = ::socket(target.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return "error:" + std::to_string(errno);
    std::string result;
    if (const int bound = bindSource(fd, source); bound != 0) {
        result = "error:" + std::to_string(-bound);
    } else if (::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&target), length) < 0) {
        result = "error:" + std::to_string(errno);
    }
    while (result.empty()) {
        const int waited = waitFor(fd, POLLIN, deadline);
        if (waited != 0) {
            result = "error:" + std::to_string(-waited);
            break;
        }
        unsigned char reply[600];
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        if (n < 0) {
            if (errno == EAGAIN) continue;
            result = "error:" + std::to_string(errno);
            break;
        }
        // The answer's four address bytes end the reply.
        if (n >= static_cast<ssize_t>(query.size() + 16) && reply[7] >= 1) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, reply + n - 4, text, sizeof text);
            result = text;
        } else {
            result = "error:noanswer";
        }
    }
    ::close(fd);
    return result;
}

}  // namespace qiv::test
