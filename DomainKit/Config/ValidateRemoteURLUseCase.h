#pragma once

#include "DomainKit/Config/RemoteURLValidation.h"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qiv {

// The one check every address from the backend or from stored data passes
// before it is opened, shown, stored or encoded: plain http(s) addresses with a
// host, without credentials or invisible characters. Stateless and pure; a
// refusal is a result, never an error, and nothing is logged.
struct ValidateRemoteURLUseCase {
    static constexpr std::array<std::string_view, 2> allowedSchemes{"http", "https"};
    // In UTF-16 units, after trimming.
    static constexpr std::size_t maxLength = 2048;

    // Trims white space and line breaks at both ends (an absent text is empty),
    // then refuses, first failing test first: empty; longer than maxLength; a
    // forbidden character; not a URL or no scheme; a scheme other than http(s)
    // in any case; no host; a user part, even an empty one; and, for purposes
    // that require it, a host the allow list does not admit. Otherwise the URL
    // parsed from the trimmed text.
    RemoteURLValidation operator()(std::optional<std::string_view> text, RemoteURLPurpose purpose,
                                   const std::optional<std::set<std::string>>& allowedHosts = std::nullopt) const;

    // Controls and the space (up to U+0020), U+007F, zero-width characters
    // U+200B-U+200D, direction controls U+202A-U+202E and U+2066-U+2069, U+FEFF.
    static bool isForbiddenCharacter(char32_t scalar);
    // Lower case without trailing dots ("Example.COM." -> "example.com").
    static std::string canonicalHost(std::string_view host);
    // Exact match of canonical forms; an absent or empty list admits nothing,
    // and entries that are empty or hold a forbidden character, "/", ":" or "@"
    // are ignored. No wildcards, no sub-domains.
    static bool hostIsAllowed(std::string_view host, const std::optional<std::set<std::string>>& allowedHosts);
};

}  // namespace qiv
