#pragma once

#include "DomainKit/Browser/BrowserInputResolution.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// Turns address-bar text into an address or a search. Only http and https are
// recognised, written out or put in front of host-like text (always https);
// everything else, "qiv://" addresses included, is a search. Stateless.
class ResolveBrowserInputUseCase {
public:
    BrowserInputResolution resolveInput(std::string_view input) const;

    // The address to open: the typed address, or the search address built from
    // `searchURLTemplate`; nothing for blank input.
    std::optional<QUrl> operator()(std::string_view input, std::string_view searchURLTemplate) const;

    // `template` with every "{query}" replaced by the encoded query; a
    // template without the placeholder is replaced by the built-in one.
    std::optional<QUrl> searchURL(std::string_view query, std::string_view searchTemplate) const;

    // Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
    static std::string percentEncodeQuery(std::string_view text);

    // Text with "http(s)://" in front: the URL when its authority is non-empty,
    // has no white space, and the parsed URL has a host.
    static std::optional<QUrl> explicitWebURL(std::string_view text);
    // Parses strictly; on failure, percent-encodes what a URL cannot hold
    // literally (keeping "%" and "#") and parses once more.
    static std::optional<QUrl> makeURL(std::string_view text);
    // localhost, a dotted IPv4 address or a domain name, with an optional port
    // (1-65535) and an optional path, query or fragment.
    static bool looksLikeHost(std::string_view text);
    static bool isIPv4(std::string_view host);
    // ASCII labels, at least two, a top-level label of letters or "xn--".
    static bool isDomainName(std::string_view host);
};

}  // namespace qiv
