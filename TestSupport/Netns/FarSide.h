#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qiv::test {

// What reached the far namespace, one line per event in a file both the test
// and a re-run of it inside the near namespace can read:
//   packet <src> <dst> <tcp|udp|icmp|icmp6|other> <dport>   (every IP packet in on the far link)
//   http <src> <path>                                          (an HTTP request served)
//   dns <src> <name>                                           (a DNS query answered)
struct FarEvent {
    std::string kind;
    std::string source;
    std::string detail;  // destination and protocol/port of a packet; the path; the name
};

// An HTTP server (port 80, both families) and a DNS responder (port 53 UDP;
// every A question is answered with the far address) inside the far
// namespace, served from a thread of this process, plus a record of every IP
// packet that arrives on the far link.
class FarSide {
public:
    // The HTTP answer's status line, e.g. "204 No Content".
    FarSide(const std::string& farNamespace, std::filesystem::path logFile, std::string httpStatus = "204 No Content");
    ~FarSide();
    FarSide(const FarSide&) = delete;
    FarSide& operator=(const FarSide&) = delete;

    // Empty when the servers run; else why they do not.
    const std::string& error() const { return error_; }
    const std::filesystem::path& logFile() const { return logFile_; }

    static std::vector<FarEvent> read(const std::filesystem::path& logFile);

private:
    void serve();

    std::filesystem::path logFile_;
    std::string httpStatus_;
    std::string error_;
    int stopPipe_[2] = {-1, -1};
    std::vector<int> fds_;
    std::thread thread_;
};

}  // namespace qiv::test
