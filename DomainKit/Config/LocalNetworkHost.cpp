#include "DomainKit/Config/LocalNetworkHost.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv::LocalNetworkHost {
namespace {

std::string localNetworkHostCanonical(std::string_view host) {
    std::string text(host);
    // A browser reads the host percent-decoded, then mapped to ASCII (full-width
    // digits and dots become plain ones) before it looks for an address.
    if (text.find('%') != std::string::npos && text.find(':') == std::string::npos)
        text = QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        const QByteArray ascii = QUrl::toAce(QString::fromUtf8(text.data(), qsizetype(text.size())));
        if (!ascii.isEmpty()) text = ascii.toStdString();
    }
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

// One part of an IPv4 host as a browser reads it: decimal, octal after a
// leading 0, hexadecimal after 0x ("0x" alone is 0). Values past 32 bits are
// kept just past them, which no range check lets through.
std::optional<std::uint64_t> localNetworkHostNumber(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        if (digit >= radix) return std::nullopt;
        value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t(1) << 33);
    }
    return value;
}

std::vector<std::string_view> localNetworkHostParts(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// A host a browser reads as an IPv4 address: one whose last part is a
// number. None when it is a name, or not a valid address (which no browser
// opens). `host` is lower case, without trailing dots.
std::optional<std::uint32_t> localNetworkHostIPv4Address(std::string_view host) {
    const auto parts = localNetworkHostParts(host);
    const std::string_view last = parts.back();
    const bool endsInNumber = (!last.empty() && std::all_of(last.begin(), last.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; })) ||
                              localNetworkHostNumber(last).has_value();
    if (!endsInNumber || parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = localNetworkHostNumber(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    std::uint64_t address = 0;
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
        address |= numbers[i] << (8 * (3 - i));
    }
    const std::uint64_t lastRoom = std::uint64_t(1) << (8 * (5 - numbers.size()));
    if (numbers.back() >= lastRoom) return std::nullopt;
    return std::uint32_t(address + numbers.back());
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
    // No host of a browser holds white space; an address reader might stop at it.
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
    const auto address = localNetworkHostIPv4Address(name);
    return address && localNetworkHostIPv4(*address);
}

bool isLocal(const QUrl& url) {
    const QString host = url.host();
    return !host.isEmpty() && isLocal(host.toStdString());
}

}  // namespace qiv::LocalNetworkHost
