#include "TunnelSupport/Routing/TunnelRouteExclusion.h"

#include "CoreKit/Unicode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace qiv::TunnelRouteExclusion {
namespace {

bool parses(int family, std::string_view text) {
    // inet_pton reads up to a NUL; an embedded NUL must not cut the text short.
    if (text.empty() || text.find('\0') != std::string_view::npos) return false;
    const std::string terminated(text);
    std::array<unsigned char, sizeof(in6_addr)> buffer{};
    return inet_pton(family, terminated.c_str(), buffer.data()) == 1;
}

std::string normalisedHost(std::string_view host) {
    std::string text = unicode::trimWhitespace(host);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    return text;
}

void appendOnce(std::vector<std::string>& list, const std::string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

}  // namespace

bool isIPv4Literal(std::string_view text) {
    return parses(AF_INET, text);
}

bool isIPv6Literal(std::string_view text) {
    return parses(AF_INET6, text);
}

bool isIPLiteral(std::string_view text) {
    return isIPv4Literal(text) || isIPv6Literal(text);
}

Plan plan(std::string_view serverAddress, const std::vector<std::string>& resolvedAddresses) {
    const std::string host = normalisedHost(serverAddress);
    const std::vector<std::string> candidates = isIPLiteral(host) ? std::vector<std::string>{host} : resolvedAddresses;
    Plan result;
    for (const auto& candidate : candidates) {
        if (candidate.empty()) continue;
        if (isIPv4Literal(candidate)) {
            appendOnce(result.ipv4, candidate);
        } else if (isIPv6Literal(candidate)) {
            appendOnce(result.ipv6, candidate);
        }
    }
    return result;
}

std::vector<std::string> resolveAddresses(std::string_view host) {
    const std::string name = normalisedHost(host);
    if (name.empty()) return {};
    if (isIPLiteral(name)) return {name};
    if (name.find('\0') != std::string::npos) return {};

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) return {};

    std::vector<std::string> addresses;
    for (const addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
        std::array<char, 1025> buffer{};
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, buffer.data(), buffer.size(), nullptr, 0, NI_NUMERICHOST) !=
            0) {
            continue;
        }
        const std::string_view raw(buffer.data(), strnlen(buffer.data(), buffer.size()));
        // Repairs invalid UTF-8 with replacement characters.
        appendOnce(addresses, unicode::fromScalars(unicode::toScalars(raw)));
    }
    freeaddrinfo(results);
    return addresses;
}

}  // namespace qiv::TunnelRouteExclusion
