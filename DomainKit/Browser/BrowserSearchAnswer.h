#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// The machine-written summary of a search.
struct BrowserSearchAnswer {
    std::string text;
    // The hits it draws on, as 1-based positions in the result's items.
    std::vector<std::int64_t> sourceIndexes;

    bool operator==(const BrowserSearchAnswer&) const = default;
};

}  // namespace qiv
