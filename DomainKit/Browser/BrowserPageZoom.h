#pragma once

#include <array>
#include <optional>
#include <string>

namespace qiv {

// The ladder of page zoom factors the zoom commands step through. Steps always
// land on a level, so a factor that is not finite never becomes one.
class BrowserPageZoom {
public:
    BrowserPageZoom() = delete;

    static constexpr double actualSize = 1.0;
    static constexpr std::array<double, 13> levels{0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

    // The next level up / down; a factor a hair (0.001) from a level counts as on it.
    static double zoomIn(double from);
    static double zoomOut(double from);
    static bool canZoomIn(double zoom);
    static bool canZoomOut(double zoom);
    // "125%"; nothing for a factor that is not finite.
    static std::optional<std::string> percentText(double zoom);
};

}  // namespace qiv
