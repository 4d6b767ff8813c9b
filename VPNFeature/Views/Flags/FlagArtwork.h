#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivPathCommand.h"

#include <map>
#include <string>
#include <vector>

namespace qiv {

// The built-in vector flags: seven countries, each a list of filled shapes on
// a 44 × 44 grid (origin top-left, y down), back layer first. Simplified: the
// small stars are dots, and Malaysia and the United States have 7 red stripes.
// Built on first use, never changed; safe to read from any thread after that.
struct FlagArtwork {
    struct Layer {
        QivColorToken fill;
        std::vector<QivPathCommand> commands;

        bool operator==(const Layer&) const = default;
    };

    static constexpr double grid = 44;

    // Keyed by upper-case two-letter codes only; callers upper-case first.
    static const std::map<std::string, std::vector<Layer>>& layers();
};

}  // namespace qiv
