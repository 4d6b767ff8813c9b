#include "DomainKit/Config/LocalNetworkHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace qiv::LocalNetworkHost {
namespace {

std::string localNetworkHostCanonical(std::string_view host) {
    std::string text(host);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    while (!text.empty() && text.back() == '.') text.pop_back();
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    return text;
}

bool localNetworkHostNameIs(const std::string& name, std::string_view suffix) {
    return name == suffix ||
           (name.size() > suffix.size() && name.ends_with(suffix) && name[name.size() - suffix.size() - 1] == '.');
}

// Host byte order.
bool localNetworkHostIPv4(std::uint32_t a) {
    const auto in = [a](std::uint32_t network, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
        return (a & mask) == network;
    };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) || in(0xA9FE0000, 16) ||
           in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xE0000000, 4) || in(0xF0000000, 4);
}

bool localNetworkHostIPv6(const std::array<std::uint8_t, 16>& b) {
    const auto zeros = [&b](std::size_t from, std::size_t to) {
        return std::all_of(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(to),
                           [](std::uint8_t x) { return x == 0; });
    };
    const auto tail = [&b] {
        return std::uint32_t(b[12]) << 24 | std::uint32_t(b[13]) << 16 | std::uint32_t(b[14]) << 8 | b[15];
    };
    if (zeros(0, 15) && b[15] <= 1) return true;                                              // :: and ::1
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;                                   // fe80::/10
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;                                   // fec0::/10
    if ((b[0] & 0xFE) == 0xFC) return true;                                                   // fc00::/7
    if (b[0] == 0xFF) return true;                                                            // ff00::/8
    if (zeros(0, 10) && b[10] == 0xFF && b[11] == 0xFF) return localNetworkHostIPv4(tail());  // mapped
    if (zeros(0, 12)) return localNetworkHostIPv4(tail());                                    // compatible
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && zeros(4, 12)) {
        return localNetworkHostIPv4(tail());  // 64:ff9b::/96
    }
    return false;
}

}  // namespace

bool isLocal(std::string_view host) {
    std::string name = localNetworkHostCanonical(host);
    if (name.empty()) return false;
    // inet_aton stops at white space and takes what came before it.
    if (name.find_first_of(" \t\n\r\f\v") != std::string::npos || name.find('\0') != std::string::npos) return false;
    if (localNetworkHostNameIs(name, "localhost") || localNetworkHostNameIs(name, "local") ||
        localNetworkHostNameIs(name, "home.arpa")) {
        return true;
    }
    if (name.find(':') != std::string::npos) {
        if (const auto zone = name.find('%'); zone != std::string::npos) name.resize(zone);
        std::array<std::uint8_t, 16> bytes{};
        return inet_pton(AF_INET6, name.c_str(), bytes.data()) == 1 && localNetworkHostIPv6(bytes);
    }
    in_addr address{};
    return inet_aton(name.c_str(), &address) != 0 && localNetworkHostIPv4(ntohl(address.s_addr));
}

bool isLocal(const QUrl& url) {
    const QString host = url.host();
    return !host.isEmpty() && isLocal(host.toStdString());
}

}  // namespace qiv::LocalNetworkHost
