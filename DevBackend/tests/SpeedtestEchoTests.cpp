#include "DevBackend/SpeedtestEcho.h"

#include "CoreKit/Base64.h"
#include "CoreKit/HMACSigner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qiv::devbackend {
namespace {

// A client socket of the test's own, with the packet built here from the
// issued token and key.
struct SpeedtestEchoTestClient {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    explicit SpeedtestEchoTestClient(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~SpeedtestEchoTestClient() { ::close(fd); }
    void send(const Bytes& datagram) const { (void)::send(fd, datagram.data(), datagram.size(), 0); }
    // Every datagram that comes within `waitMs` of the last.
    std::vector<Bytes> receive(int waitMs = 300) const {
        std::vector<Bytes> out;
        for (;;) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, waitMs) <= 0) return out;
            Bytes buffer(2048);
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0) return out;
            buffer.resize(static_cast<std::size_t>(n));
            out.push_back(buffer);
        }
    }
};

Bytes speedtestEchoTestPacket(const SpeedtestEcho::Issued& issued, std::uint32_t sequence) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = issued.token.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(issued.token.substr(start, dot - start));
    parts.push_back(issued.token.substr(start));
    EXPECT_EQ(parts.size(), 6u);
    EXPECT_EQ(parts[0], "st1");
    Bytes packet = {'Q', 'S', 'T', '1'};
    packet.insert(packet.end(), parts[1].begin(), parts[1].end());
    packet.resize(12, 0);
    const Bytes nonce = *Base64::decodeURL(parts[4]);
    packet.insert(packet.end(), nonce.begin(), nonce.end());
    const std::uint64_t exp = std::stoull(parts[3]);
    for (int i = 7; i >= 0; --i) packet.push_back(static_cast<std::uint8_t>(exp >> (8 * i)));
    for (int i = 3; i >= 0; --i) packet.push_back(static_cast<std::uint8_t>(sequence >> (8 * i)));
    packet.resize(48, 0x33);
    const Bytes tag = HMACSigner(*Base64::decodeURL(issued.udpKey)).signature(packet);
    packet.insert(packet.end(), tag.begin(), tag.begin() + 8);
    return packet;
}

TEST(SpeedtestEcho, ReturnsOnlyPacketsItIssuedWithATagThatVerifies) {
    SpeedtestEcho echo;
    const auto issued = echo.issue(1'900'000'000);
    EXPECT_EQ(Base64::decodeURL(issued.udpKey)->size(), 32u);
    EXPECT_EQ(issued.udpKey.find('='), std::string::npos);
    SpeedtestEchoTestClient client(echo.port());

    const Bytes good = speedtestEchoTestPacket(issued, 4);
    Bytes badTag = good;
    badTag[55] ^= 1;
    SpeedtestEcho other;
    const Bytes foreign = speedtestEchoTestPacket(other.issue(1'900'000'000), 4);
    for (const Bytes& datagram : {badTag, foreign, Bytes(good.begin(), good.end() - 1), Bytes{}}) client.send(datagram);
    client.send(good);
    const auto back = client.receive();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], good);
    EXPECT_EQ(echo.echoed(), 1u);
    EXPECT_GE(echo.refused(), 3u);
}

TEST(SpeedtestEcho, PlaysItsFaults) {
    struct Case {
        const char* text;
        std::size_t returned;  // of 6 packets sent
        bool altered;
    };
    const Case cases[] = {{"drop:3", 4, false}, {"duplicate", 12, false}, {"alter", 6, true}, {"delay:20", 6, false}};
    for (const Case& c : cases) {
        const auto faults = SpeedtestEchoFaults::parse(c.text);
        ASSERT_TRUE(faults) << c.text;
        SpeedtestEcho echo(0, *faults);
        const auto issued = echo.issue(1'900'000'000);
        SpeedtestEchoTestClient client(echo.port());
        std::vector<Bytes> sent;
        for (std::uint32_t s = 0; s < 6; ++s) {
            sent.push_back(speedtestEchoTestPacket(issued, s));
            client.send(sent.back());
        }
        const auto back = client.receive();
        EXPECT_EQ(back.size(), c.returned) << c.text;
        const bool altered = !back.empty() && std::find(sent.begin(), sent.end(), back[0]) == sent.end();
        EXPECT_EQ(altered, c.altered) << c.text;
    }
    for (const char* bad : {"drop:0", "drop:x", "lose", "delay:", "alter,,"}) EXPECT_FALSE(SpeedtestEchoFaults::parse(bad)) << bad;
    EXPECT_EQ(SpeedtestEchoFaults::parse("duplicate,delay:5"),
              (SpeedtestEchoFaults{.duplicate = true, .delay = std::chrono::milliseconds(5)}));
}

}  // namespace
}  // namespace qiv::devbackend
