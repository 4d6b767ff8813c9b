#include "SettingsFeature/About/UpdateFeedPolicy.h"

#include "CoreKit/Base64.h"
#include "CoreKit/Unicode.h"

#include <algorithm>

namespace qiv {
namespace {

constexpr std::size_t updateFeedKeyLength = 32;
constexpr std::string_view updateFeedScheme = "https";
constexpr int updateFeedPort = 443;

bool updateFeedIsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool updateFeedIsDigit(char c) { return c >= '0' && c <= '9'; }
bool updateFeedIsHexDigit(char c) {
    return updateFeedIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What a URL may hold as written: unreserved and reserved characters and
// complete percent escapes; anything else means it does not split at all.
bool updateFeedIsWellFormed(std::string_view text) {
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !updateFeedIsHexDigit(text[i + 1]) || !updateFeedIsHexDigit(text[i + 2])) {
                return false;
            }
            i += 2;
            continue;
        }
        if (!updateFeedIsAlpha(c) && !updateFeedIsDigit(c) && allowed.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::string updateFeedAsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// Unicode's space separators and the tab.
bool updateFeedIsSpace(char32_t scalar) {
    return scalar == U'\t' || scalar == U' ' || scalar == 0x00A0 || scalar == 0x1680 ||
           (scalar >= 0x2000 && scalar <= 0x200A) || scalar == 0x202F || scalar == 0x205F || scalar == 0x3000;
}

}  // namespace

bool UpdateFeedPolicy::validPublicKey(std::string_view key) {
    const auto decoded = Base64::decode(key);
    if (!decoded || decoded->size() != updateFeedKeyLength) return false;
    if (std::all_of(decoded->begin(), decoded->end(), [](std::uint8_t byte) { return byte == 0; })) return false;
    return Base64::encode(*decoded) == key;
}

std::optional<std::string> UpdateFeedPolicy::approvedFeed(std::optional<std::string_view> url,
                                                          const std::set<std::string>& hosts) {
    if (!url || !updateFeedIsWellFormed(*url)) return std::nullopt;
    const std::string_view text = *url;

    // scheme ":" — a scheme starts with a letter; without one there is none.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !updateFeedIsAlpha(text[0])) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    if (scheme.find_first_of("/?#") != std::string_view::npos || scheme != updateFeedScheme) return std::nullopt;

    // "//" authority, up to the path, the query or the fragment.
    const std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    if (rest.find('#') != std::string_view::npos) return std::nullopt;
    const std::size_t authorityEnd = rest.find_first_of("/?", 2);
    const std::string_view authority =
        rest.substr(2, authorityEnd == std::string_view::npos ? std::string_view::npos : authorityEnd - 2);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host = authority;
    std::string_view afterHost;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        afterHost = authority.substr(close + 1);
    } else if (const std::size_t portColon = authority.find(':'); portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        afterHost = authority.substr(portColon);
    }
    if (!afterHost.empty()) {
        if (afterHost[0] != ':') return std::nullopt;
        const std::string_view port = afterHost.substr(1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), updateFeedIsDigit)) {
            return std::nullopt;
        }
        if (std::stoi(std::string(port)) != updateFeedPort) return std::nullopt;
    }
    if (host.empty() || !hosts.contains(updateFeedAsciiLower(host))) return std::nullopt;
    return std::string(text);
}

std::set<std::string> UpdateFeedPolicy::hostSet(std::string_view setting) {
    std::set<std::string> hosts;
    std::size_t start = 0;
    while (start <= setting.size()) {
        const std::size_t comma = std::min(setting.find(',', start), setting.size());
        std::u32string piece = unicode::toScalars(setting.substr(start, comma - start));
        while (!piece.empty() && updateFeedIsSpace(piece.front())) piece.erase(piece.begin());
        while (!piece.empty() && updateFeedIsSpace(piece.back())) piece.pop_back();
        if (!piece.empty()) hosts.insert(unicode::lowercased(unicode::fromScalars(piece)));
        start = comma + 1;
    }
    return hosts;
}

}  // namespace qiv
