#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/Config/AppConfig.h"

#include <charconv>
#include <vector>

namespace qiv {
namespace {

constexpr std::string_view placeholder = AppConfig::queryPlaceholder;

bool isASCIIAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isUnreserved(char c) {
    return isASCIIAlpha(c) || isASCIIDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// What a URL path, query or fragment may hold literally, plus "%" and "#".
bool passesUnencoded(char c) {
    static constexpr std::string_view extra = "!$&'()*+,;=:@/?%#";
    return isUnreserved(c) || extra.find(c) != std::string_view::npos;
}

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool containsWhitespace(std::string_view text) {
    for (char32_t c : unicode::toScalars(text)) {
        if (unicode::isWhitespace(c)) return true;
    }
    return false;
}

// The text up to the first "/", "?" or "#".
std::string_view untilPathQueryOrFragment(std::string_view text) {
    return text.substr(0, text.find_first_of("/?#"));
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (!isASCIIDigit(c)) return false;
    }
    return true;
}

std::optional<QUrl> parseStrict(std::string_view text) {
    QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

bool hasHost(const QUrl& url) {
    return !url.host().isEmpty();
}

}  // namespace

BrowserInputResolution ResolveBrowserInputUseCase::resolveInput(std::string_view input) const {
    const std::string trimmed = unicode::trimWhitespace(input);
    if (trimmed.empty()) return BrowserInputResolution::empty();
    const std::string lower = lowerASCII(trimmed);
    if (startsWith(lower, "http://") || startsWith(lower, "https://")) {
        if (auto url = explicitWebURL(trimmed)) return BrowserInputResolution::openURL(*url);
        return BrowserInputResolution::search(trimmed);
    }
    if (looksLikeHost(trimmed)) {
        if (auto url = makeURL("https://" + trimmed); url && hasHost(*url)) return BrowserInputResolution::openURL(*url);
    }
    return BrowserInputResolution::search(trimmed);
}

std::optional<QUrl> ResolveBrowserInputUseCase::operator()(std::string_view input,
                                                           std::string_view searchURLTemplate) const {
    const BrowserInputResolution resolution = resolveInput(input);
    switch (resolution.kind()) {
        case BrowserInputResolution::Kind::OpenURL: return resolution.url();
        case BrowserInputResolution::Kind::Search: return searchURL(resolution.text(), searchURLTemplate);
        case BrowserInputResolution::Kind::Empty: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QUrl> ResolveBrowserInputUseCase::searchURL(std::string_view query,
                                                          std::string_view searchTemplate) const {
    // The built-in template, never the remote one: this rule has no configuration.
    const std::string chosen = searchTemplate.find(placeholder) != std::string_view::npos
                                   ? std::string(searchTemplate)
                                   : AppConfig::defaults().searchURLTemplate();
    const std::string encoded = percentEncodeQuery(query);
    std::string address;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = chosen.find(placeholder, start);
        if (found == std::string::npos) break;
        address.append(chosen, start, found - start);
        address += encoded;
        start = found + placeholder.size();
    }
    address.append(chosen, start);
    return parseStrict(address);
}

std::string ResolveBrowserInputUseCase::percentEncodeQuery(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        if (isUnreserved(c)) {
            out.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<QUrl> ResolveBrowserInputUseCase::explicitWebURL(std::string_view text) {
    const std::size_t separator = text.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view authority = untilPathQueryOrFragment(text.substr(separator + 3));
    if (authority.empty() || containsWhitespace(authority)) return std::nullopt;
    auto url = makeURL(text);
    if (!url || !hasHost(*url)) return std::nullopt;
    return url;
}

std::optional<QUrl> ResolveBrowserInputUseCase::makeURL(std::string_view text) {
    if (auto url = parseStrict(text)) return url;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (char c : text) {
        if (passesUnencoded(c)) {
            encoded.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded.push_back('%');
            encoded.push_back(hex[byte >> 4]);
            encoded.push_back(hex[byte & 0x0F]);
        }
    }
    return parseStrict(encoded);
}

bool ResolveBrowserInputUseCase::looksLikeHost(std::string_view text) {
    if (containsWhitespace(text)) return false;
    if (text.find("://") != std::string_view::npos) return false;
    const std::string_view hostAndPort = untilPathQueryOrFragment(text);
    if (hostAndPort.empty()) return false;
    if (hostAndPort.find('@') != std::string_view::npos) return false;
    std::string_view host = hostAndPort;
    if (const std::size_t colon = hostAndPort.rfind(':'); colon != std::string_view::npos) {
        host = hostAndPort.substr(0, colon);
        const std::string_view port = hostAndPort.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !allDigits(port)) return false;
        int value = 0;
        std::from_chars(port.data(), port.data() + port.size(), value);
        if (value < 1 || value > 65535) return false;
    }
    if (lowerASCII(host) == "localhost") return true;
    if (isIPv4(host)) return true;
    return isDomainName(host);
}

bool ResolveBrowserInputUseCase::isIPv4(std::string_view host) {
    const auto pieces = splitKeepingEmpty(host, '.');
    if (pieces.size() != 4) return false;
    for (std::string_view piece : pieces) {
        if (piece.empty() || piece.size() > 3 || !allDigits(piece)) return false;
        int value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (value > 255) return false;
    }
    return true;
}

bool ResolveBrowserInputUseCase::isDomainName(std::string_view host) {
    // Bytes count as characters here: a non-ASCII name fails the label rule anyway.
    if (host.size() > 253) return false;
    const auto labels = splitKeepingEmpty(host, '.');
    if (labels.size() < 2) return false;
    for (std::string_view label : labels) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            if (!isASCIIAlpha(c) && !isASCIIDigit(c) && c != '-') return false;
        }
    }
    const std::string_view top = labels.back();
    if (top.size() < 2) return false;
    if (startsWith(lowerASCII(top), "xn--")) return true;
    for (char c : top) {
        if (!isASCIIAlpha(c)) return false;
    }
    return true;
}

}  // namespace qiv
