#include "DomainKit/VPN/ExitIPTarget.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qiv {
namespace {

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isValidLabel(std::string_view label) {
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(), isLabelCharacter);
}

bool isDecimal(std::string_view label) {
    return std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A label an IPv4 parser takes as a number: decimal (or octal with a leading 0)
// digits, or "0x" and hexadecimal digits.
bool isNumeric(std::string_view label) {
    if (label.size() >= 2 && label[0] == '0' && label[1] == 'x') {
        return std::all_of(label.begin() + 2, label.end(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }
    return isDecimal(label);
}

// 0 to 255 written without a leading zero.
bool isCanonicalOctet(std::string_view label) {
    if (label.empty() || label.size() > 3 || !isDecimal(label)) return false;
    if (label.size() > 1 && label.front() == '0') return false;
    int value = 0;
    for (const char c : label) value = value * 10 + (c - '0');
    return value <= 255;
}

}  // namespace

bool ExitIPTarget::isValidHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::vector<std::string_view> labels;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view label =
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!isValidLabel(label)) return false;
        labels.push_back(label);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (labels.size() < 2 || labels.size() > 127) return false;
    // A name ending in a number is read as an IPv4 address, and the shorthand forms
    // ("127.1", "0x7f.1", "0177.0.0.1") reach another address than the text shows:
    // such a name counts only as a canonical dotted quad, which reaches itself.
    if (!isNumeric(labels.back())) return true;
    return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), isCanonicalOctet);
}

ExitIPTarget ExitIPTarget::resolve(const std::optional<std::string>& exitIPHost, RouteType routeType) {
    if (exitIPHost && isValidHost(*exitIPHost)) return host(*exitIPHost);
    return routeType == RouteType::Outbound ? apiHost() : hidden();
}

}  // namespace qiv
