#pragma once

#include "CoreKit/Types.h"

#include <cstdint>
#include <string>

namespace qiv {

// One normalized search query, when it was last searched and how often (at
// least 1). Queries compare as the library compares text.
struct BrowserRecentSearch {
    std::string query;
    Date lastAt;
    std::int64_t count = 1;

    bool operator==(const BrowserRecentSearch& other) const;
};

}  // namespace qiv
