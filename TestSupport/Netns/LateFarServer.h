#pragma once

#include <string>
#include <thread>

namespace qiv::test {

// An HTTP server of the far namespace (every request answered 204) that
// appears only when the test says so: until then its port refuses, as a node
// does that does not know a fresh credential yet. Inside a namespace test
// (QIV_RUN_IN_NETNS); stopped by the destructor.
class LateFarServer {
public:
    static constexpr int port = 8081;
    // A probe URL on it.
    static std::string url();

    LateFarServer() = default;
    ~LateFarServer();
    LateFarServer(const LateFarServer&) = delete;
    LateFarServer& operator=(const LateFarServer&) = delete;

    // Listens on the far address from now on; false when it cannot.
    bool open();

private:
    int fd_ = -1;
    std::thread thread_;
};

}  // namespace qiv::test
