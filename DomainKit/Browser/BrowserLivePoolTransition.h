#pragma once

#include <string>
#include <vector>

namespace qiv {

// The live pool after a change, most recent first, and the tabs whose pages
// must be torn down, in the order they were removed.
struct BrowserLivePoolTransition {
    std::vector<std::string> live;
    std::vector<std::string> evicted;

    bool operator==(const BrowserLivePoolTransition&) const = default;
};

}  // namespace qiv
