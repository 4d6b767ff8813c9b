#include "DevBackend/SpeedtestEcho.h"

#include "CoreKit/Base64.h"
#include "CoreKit/HMACSigner.h"
#include "CoreKit/Hex.h"
#include "CoreKit/SecureRandom.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace qiv::devbackend {
namespace {

constexpr std::size_t echoPacketLength = 56;
constexpr std::size_t echoHeaderLength = 36;
constexpr const char* echoKid = "dev1";

std::optional<std::size_t> echoCount(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<SpeedtestEchoFaults> SpeedtestEchoFaults::parse(std::string_view text) {
    SpeedtestEchoFaults faults;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (word == "duplicate") {
            faults.duplicate = true;
        } else if (word == "alter") {
            faults.alterByte = true;
        } else if (word.starts_with("drop:")) {
            const auto n = echoCount(word.substr(5));
            if (!n || *n == 0) return std::nullopt;
            faults.dropEvery = *n;
        } else if (word.starts_with("delay:")) {
            const auto ms = echoCount(word.substr(6));
            if (!ms) return std::nullopt;
            faults.delay = std::chrono::milliseconds(*ms);
        } else {
            return std::nullopt;
        }
    }
    return faults;
}

SpeedtestEcho::SpeedtestEcho(std::uint16_t port, Faults faults) : secret_(SecureRandom::bytes(32)), faults_(faults) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("the UDP echo has no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd_);
        throw std::runtime_error("the UDP echo cannot have port " + std::to_string(port));
    }
    port_ = ntohs(address.sin_port);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
}

SpeedtestEcho::~SpeedtestEcho() {
    const std::uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
    ::close(fd_);
}

SpeedtestEcho::Issued SpeedtestEcho::issue(std::uint64_t expiresAt) {
    const Bytes nonce = SecureRandom::bytes(16);
    const Bytes key = SecureRandom::bytes(32);
    const std::string issuedBy = Hex::random(4);
    const std::string body = std::string("st1.") + echoKid + "." + issuedBy + "." + std::to_string(expiresAt) + "." +
                             Base64::encodeURL(nonce);
    // The last part binds the others to this server.
    const std::string token = body + "." + HMACSigner(secret_).signatureHex(body).substr(0, 16);
    std::array<std::uint8_t, echoHeaderLength> header{};
    std::memcpy(header.data(), "QST1", 4);
    std::memcpy(header.data() + 4, echoKid, std::strlen(echoKid));
    std::copy(nonce.begin(), nonce.end(), header.begin() + 12);
    for (int i = 0; i < 8; ++i) header[28 + i] = static_cast<std::uint8_t>(expiresAt >> (8 * (7 - i)));
    {
        std::lock_guard guard(lock_);
        keys_[header] = key;
    }
    return Issued{token, Base64::encodeURL(key)};
}

void SpeedtestEcho::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = faults;
    returnable_ = 0;
}

bool SpeedtestEcho::verifies(const std::uint8_t* packet, std::size_t size) {
    if (size != echoPacketLength) return false;
    std::array<std::uint8_t, echoHeaderLength> header{};
    std::copy_n(packet, echoHeaderLength, header.begin());
    Bytes key;
    {
        std::lock_guard guard(lock_);
        const auto found = keys_.find(header);
        if (found == keys_.end()) return false;
        key = found->second;
    }
    const Bytes tag = HMACSigner(key).signature(std::span(packet, 48));
    return constantTimeEquals(std::span(tag.data(), 8), std::span(packet + 48, 8));
}

void SpeedtestEcho::serve() {
    std::vector<std::uint8_t> buffer(2048);
    for (;;) {
        pollfd entries[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) continue;
        if (entries[1].revents) return;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        if (!verifies(buffer.data(), static_cast<std::size_t>(n))) {
            ++refused_;
            continue;
        }
        Faults faults;
        bool drop = false;
        {
            std::lock_guard guard(lock_);
            faults = faults_;
            ++returnable_;
            drop = faults.dropEvery > 0 && returnable_ % faults.dropEvery == 0;
        }
        if (drop) continue;
        if (faults.delay.count() > 0) {
            // Waits on the wake-up too, so that stopping is never held up.
            pollfd wake{wake_, POLLIN, 0};
            if (::poll(&wake, 1, static_cast<int>(faults.delay.count())) > 0) return;
        }
        if (faults.alterByte) buffer[47] ^= 0x01;
        const int copies = faults.duplicate ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            (void)::sendto(fd_, buffer.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from),
                           fromLength);
        ++echoed_;
    }
}

}  // namespace qiv::devbackend
