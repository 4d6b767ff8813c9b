#pragma once

#include "CoreKit/Types.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace qiv::devbackend {

// What the echo does to the packets it would return, for tests and for
// trying the client against a poor line.
struct SpeedtestEchoFaults {
    // Drops every n-th packet it would return (0: none).
    std::size_t dropEvery = 0;
    // Returns every packet twice.
    bool duplicate = false;
    // Flips a bit of the send time before returning.
    bool alterByte = false;
    // Waits this long before returning each packet.
    std::chrono::milliseconds delay{0};

    // "drop:<n>", "duplicate", "alter", "delay:<ms>", joined by ","; none
    // when a word does not read.
    static std::optional<SpeedtestEchoFaults> parse(std::string_view text);
    bool operator==(const SpeedtestEchoFaults&) const = default;
};

// The speed-test servers' UDP echo on 127.0.0.1: it issues the loss-test
// credentials (a six-part "st1" token and a 32-byte base64url key) and sends
// a 56-byte packet back unchanged only when it issued the packet's header
// and the packet's tag verifies under that header's key. Anything else is
// dropped without a word. Its own thread; stopped and joined by the destructor.
class SpeedtestEcho {
public:
    using Faults = SpeedtestEchoFaults;

    struct Issued {
        std::string token;
        std::string udpKey;
    };

    // Throws std::runtime_error when no UDP port can be had.
    explicit SpeedtestEcho(std::uint16_t port = 0, Faults faults = {});
    ~SpeedtestEcho();
    SpeedtestEcho(const SpeedtestEcho&) = delete;
    SpeedtestEcho& operator=(const SpeedtestEcho&) = delete;

    std::uint16_t port() const { return port_; }
    // New credentials expiring at `expiresAt` (Unix seconds), remembered for
    // the echo.
    Issued issue(std::uint64_t expiresAt);
    void setFaults(Faults faults);
    // Packets returned and packets dropped as not ours (wrong size, header or tag).
    std::size_t echoed() const { return echoed_; }
    std::size_t refused() const { return refused_; }

private:
    void serve();
    bool verifies(const std::uint8_t* packet, std::size_t size);

    int fd_ = -1;
    int wake_ = -1;
    std::uint16_t port_ = 0;
    Bytes secret_;
    mutable std::mutex lock_;
    std::map<std::array<std::uint8_t, 36>, Bytes> keys_;  // issued header -> key
    Faults faults_;
    std::size_t returnable_ = 0;
    std::atomic<std::size_t> echoed_{0};
    std::atomic<std::size_t> refused_{0};
    std::thread thread_;
};

}  // namespace qiv::devbackend
