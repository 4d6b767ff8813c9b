#include "DomainKit/Browser/BrowserPageZoom.h"

#include <cmath>

namespace qiv {

double BrowserPageZoom::zoomIn(double from) {
    for (double level : levels) {
        if (level > from + 0.001) return level;
    }
    return levels.back();
}

double BrowserPageZoom::zoomOut(double from) {
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (*it < from - 0.001) return *it;
    }
    return levels.front();
}

bool BrowserPageZoom::canZoomIn(double zoom) {
    return zoom < 2.999;
}

bool BrowserPageZoom::canZoomOut(double zoom) {
    return zoom > 0.501;
}

std::optional<std::string> BrowserPageZoom::percentText(double zoom) {
    const double percent = std::round(zoom * 100);
    // Beyond what a 64-bit count holds is as meaningless as infinity.
    if (!std::isfinite(percent) || std::fabs(percent) >= 9.0e18) return std::nullopt;
    return std::to_string(static_cast<long long>(percent)) + "%";
}

}  // namespace qiv
