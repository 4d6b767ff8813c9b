#pragma once

#include <QtCore/QUrl>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The short texts shown for addresses and page titles: the address field, the
// tab strip, suggestions, the library and the download list. Pure and total.
// Character counts are user-perceived characters.
class BrowserAddressDisplay {
public:
    BrowserAddressDisplay() = delete;

    // The title of a tab with neither a usable title nor an address.

    // Without one leading "www." (case-sensitive).
    static std::string strippingWWW(std::string_view text);
    // Lower-case host without "www.", with a port other than the scheme's own.
    static std::string host(const QUrl& url);
    // Without direction controls and control characters, white space collapsed
    // to single spaces, at most 200 characters. Reads at most the first 4096
    // scalars of the title (a title with fewer than 200 characters among them
    // shows what they hold, less a character they may have cut).
    static std::string cleanTitle(std::string_view title);
    // Whether cleanTitle(title) is empty. A title of at most 4096 bytes is
    // only scanned for a kept character, not cut into characters, so a page
    // that renames itself thousands of times a second costs little per title.
    static bool cleansToEmpty(std::string_view title);
    static std::string tabTitle(std::string_view title, const std::optional<QUrl>& url);
    // Without "https://" or "http://", "www." and one trailing "/".
    static std::string compactURL(const QUrl& url);
    // The first `head` and last `tail` characters around "…" once the text is
    // longer than head + tail + 1.
    static std::string middleTruncated(std::string_view text, std::size_t head, std::size_t tail);
};

}  // namespace qiv
