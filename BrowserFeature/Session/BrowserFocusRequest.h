#pragma once

namespace qiv {

// Where keyboard focus should go. Every request raises `serial`, so asking
// twice for the same target is still a change a view sees.
struct BrowserFocusRequest {
    enum class Target {
        // The web page.
        None,
        AddressBar,
        // The search box of the home page.
        HomeSearch,
        FindField,
    };

    Target target = Target::None;
    int serial = 0;

    bool operator==(const BrowserFocusRequest&) const = default;
};

}  // namespace qiv
