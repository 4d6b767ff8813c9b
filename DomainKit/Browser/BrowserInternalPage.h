#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The browser's own full-page views a tab can show, under "qiv://".
enum class BrowserInternalPage {
    Downloads,
    Search,
};

inline constexpr std::array<BrowserInternalPage, 2> allBrowserInternalPages{BrowserInternalPage::Downloads,
                                                                            BrowserInternalPage::Search};

namespace BrowserInternalPages {

std::string_view rawValue(BrowserInternalPage page);
std::optional<BrowserInternalPage> fromRawValue(std::string_view raw);
// "qiv://" and the raw value.
std::string address(BrowserInternalPage page);
std::string_view title(BrowserInternalPage page);
// Typed text, trimmed, in any case, with at most one trailing "/".
std::optional<BrowserInternalPage> parse(std::string_view text);

}  // namespace BrowserInternalPages

}  // namespace qiv
