#include "DesignKit/Tokens/QivGradientToken.h"

#include <algorithm>
#include <cmath>

namespace qiv {

QLinearGradient QivGradientToken::linearGradient() const {
    QLinearGradient gradient(start.x, start.y, end.x, end.y);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    for (const QivGradientStop& stop : stops) gradient.setColorAt(stop.location, stop.color.color());
    return gradient;
}

namespace {

std::uint32_t mixChannel(std::uint8_t a, std::uint8_t b, double f) {
    // std::round rounds halves away from zero.
    const double value = std::round(a + f * (double(b) - double(a)));
    return static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0));
}

QivColorToken mix(QivColorToken a, QivColorToken b, double f) {
    return QivColorToken{mixChannel(a.red(), b.red(), f) << 24 | mixChannel(a.green(), b.green(), f) << 16 |
                         mixChannel(a.blue(), b.blue(), f) << 8 | mixChannel(a.alpha(), b.alpha(), f)};
}

}  // namespace

QivColorToken QivGradientToken::colorAt(double x, double y) const {
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length = dx * dx + dy * dy;
    const double t = length == 0 ? 0 : std::clamp(((x - start.x) * dx + (y - start.y) * dy) / length, 0.0, 1.0);
    if (stops.empty()) return QivColorToken{0};
    if (t <= stops.front().location) return stops.front().color;
    if (t >= stops.back().location) return stops.back().color;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const QivGradientStop& a = stops[i];
        const QivGradientStop& b = stops[i + 1];
        if (a.location <= t && t <= b.location) {
            const double span = b.location - a.location;
            return mix(a.color, b.color, span == 0 ? 0 : (t - a.location) / span);
        }
    }
    // Stops out of order: nothing brackets the point.
    return stops.back().color;
}

size_t qHash(const QivGradientToken& token, size_t seed) noexcept {
    for (const QivGradientStop& stop : token.stops) seed = qHashMulti(seed, stop.color.rgba, stop.location);
    return qHashMulti(seed, token.start.x, token.start.y, token.end.x, token.end.y, token.width.x, token.width.y);
}

}  // namespace qiv
