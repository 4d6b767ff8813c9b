#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

// Two fresh network namespaces joined by a veth pair: "near", where a test
// runs, and "far", which stands for the internet. Near reaches far only by
// its default routes, so traffic to the far addresses takes the default path
// (the one a tunnel claims). Both namespaces are removed with the object.
class NetnsPair {
public:
    static constexpr const char* nearAddress = "10.201.0.1";
    // A second near address, for a process whose own traffic must be told apart.
    static constexpr const char* nearAltAddress = "10.201.0.3";
    static constexpr const char* gatewayAddress = "10.201.0.2";
    // The far servers listen here (not on the link's subnet).
    static constexpr const char* farAddress = "198.18.0.1";
    static constexpr const char* farAddress6 = "2001:db8:f::1";
    static constexpr const char* nearInterface = "veth0";
    static constexpr const char* farInterface = "veth1";

    // The pair, or why it cannot be made here (not root, no namespaces).
    static NetnsPair create(std::string* whyNot);

    NetnsPair(NetnsPair&& other) noexcept;
    NetnsPair& operator=(NetnsPair&&) = delete;
    NetnsPair(const NetnsPair&) = delete;
    ~NetnsPair();

    bool valid() const { return !nearName_.empty(); }
    const std::string& nearName() const { return nearName_; }
    const std::string& farName() const { return farName_; }

    // Runs a command with `ip netns exec` in the near namespace; its exit code.
    int execNear(const std::vector<std::string>& argv) const;

private:
    NetnsPair() = default;
    void destroy() noexcept;

    std::string nearName_;
    std::string farName_;
};

// Runs a program and waits; its exit status (or 128 + signal). Output goes to
// this process's output, or to *output when given.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace qiv::test
