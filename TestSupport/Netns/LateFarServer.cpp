#include "TestSupport/Netns/LateFarServer.h"

#include "TestSupport/Netns/NetnsPair.h"
#include "TestSupport/Netns/NetnsTest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qiv::test {

std::string LateFarServer::url() {
    return std::string("http://") + NetnsPair::farAddress + ":" + std::to_string(port) + "/late";
}

LateFarServer::~LateFarServer() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_RDWR);  // ends the accept of the serving thread
    thread_.join();
    ::close(fd_);
}

bool LateFarServer::open() {
    if (fd_ >= 0) return true;
    const int own = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int far = ::open(("/run/netns/" + NetnsTest::context().farName).c_str(), O_RDONLY | O_CLOEXEC);
    bool listening = false;
    if (own >= 0 && far >= 0 && ::setns(far, CLONE_NEWNET) == 0) {
        // The socket stays in the namespace it was made in.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, NetnsPair::farAddress, &address.sin_addr);
        listening = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(fd, 8) == 0;
        if (listening) {
            fd_ = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
        (void)::setns(own, CLONE_NEWNET);
    }
    if (own >= 0) ::close(own);
    if (far >= 0) ::close(far);
    if (!listening) return false;
    thread_ = std::thread([fd = fd_] {
        while (true) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            char request[2048];
            (void)!::recv(client, request, sizeof request, 0);
            const std::string answer = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    });
    return true;
}

}  // namespace qiv::test
