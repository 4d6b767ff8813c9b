#include "VPNFeature/Views/Flags/FlagArtwork.h"

#include <QtCore/QPointF>

#include <cmath>
#include <cstdint>

namespace qiv {

namespace {

using namespace QivPath;
using Layer = FlagArtwork::Layer;

constexpr QivColorToken opaque(std::uint32_t rgb) { return QivColorToken{(rgb << 8) | 0xFFu}; }

std::vector<QivPathCommand> rectangle(double x0, double x1, double y0, double y1) {
    return {Move{x1, y0}, Horizontal{x0}, Vertical{y1}, Horizontal{x1}, Vertical{y0}, Close{}};
}

Layer band(std::uint32_t rgb, double y0, double y1) { return {opaque(rgb), rectangle(0, 44, y0, y1)}; }

// A circle of four cubic curves from its lowest point, counter-clockwise on
// screen; each control point sits 0.5523 r from its end point along the
// tangent. Every coordinate is kept to 4 decimals, rounded half up, worked in
// whole hundred-thousandths so that no binary fraction tips a half either way.
Layer disc(std::uint32_t rgb, double cx, double cy, double r) {
    const std::int64_t x = std::llround(cx * 100000);
    const std::int64_t y = std::llround(cy * 100000);
    const std::int64_t radius = std::llround(r * 100000);
    const std::int64_t k = std::llround(r * 10) * 5523;  // 0.5523 r in hundred-thousandths
    const auto at = [](std::int64_t v) { return double((v + 5) / 10) / 10000; };
    return {opaque(rgb),
            {Move{at(x), at(y + radius)},
             Curve{at(x + k), at(y + radius), at(x + radius), at(y + k), at(x + radius), at(y)},
             Curve{at(x + radius), at(y - k), at(x + k), at(y - radius), at(x), at(y - radius)},
             Curve{at(x - k), at(y - radius), at(x - radius), at(y - k), at(x - radius), at(y)},
             Curve{at(x - radius), at(y + k), at(x - k), at(y + radius), at(x), at(y + radius)},
             Close{}}};
}

// Five points in drawing order; the third to the fourth is level.
Layer star(std::uint32_t rgb, QPointF a, QPointF b, QPointF c, QPointF d, QPointF e) {
    return {opaque(rgb),
            {Move{a.x(), a.y()}, Line{b.x(), b.y()}, Line{c.x(), c.y()}, Horizontal{d.x()}, Line{e.x(), e.y()},
             Line{a.x(), a.y()}, Close{}}};
}

std::map<std::string, std::vector<Layer>> build() {
    std::map<std::string, std::vector<Layer>> flags;

    flags["CN"] = {
        {opaque(0xDE2910), rectangle(0, 44, 0, 44)},
        star(0xFFDE00, {10.9999, 9.5}, {13.1999, 16.3}, {7.3999, 12.1}, {14.5999, 12.1}, {8.7999, 16.3}),
        disc(0xFFDE00, 20.5, 7.6, 1.7),
        disc(0xFFDE00, 24.8001, 11.6, 1.7),
        disc(0xFFDE00, 24.8001, 17.4, 1.7),
        disc(0xFFDE00, 20.5, 21.3, 1.7),
    };

    flags["DE"] = {band(0x111111, 0, 14.7), band(0xDD0000, 14.7, 29.3), band(0xFFCE00, 29.3, 44)};

    flags["JP"] = {{opaque(0xFFFFFF), rectangle(0, 44, 0, 44)}, disc(0xBC002D, 22, 22, 10.5)};

    std::vector<Layer> my{{opaque(0xFFFFFF), rectangle(0, 44, 0, 44)}};
    for (auto [y0, y1] : {std::pair{0.0, 3.15}, {6.3, 9.45}, {12.6, 15.75}, {18.9, 22.05}, {25.2, 28.35},
                          {31.5, 34.65}, {37.8, 40.9501}})
        my.push_back(band(0xCC0001, y0, y1));
    my.push_back({opaque(0x010066), rectangle(0, 25, 0, 25.2)});
    my.push_back(disc(0xFFCC00, 11.0001, 12.6, 6.4));
    // Painted over the yellow disc, leaving the crescent.
    my.push_back(disc(0x010066, 13.6, 12, 5.6));
    my.push_back(star(0xFFCC00, {19.6, 8.4}, {20.75, 11.9}, {17.77, 9.74}, {21.45, 9.74}, {18.47, 11.9}));
    flags["MY"] = std::move(my);

    flags["SG"] = {
        {opaque(0xED2939), rectangle(0, 44, 0, 22)},
        {opaque(0xFFFFFF), rectangle(0, 44, 22, 44)},
        disc(0xFFFFFF, 11.9999, 11, 7.6),
        // Painted over the white disc, leaving the crescent.
        disc(0xED2939, 15.8, 11, 6.6),
        disc(0xFFFFFF, 21.4999, 6.4001, 1.6),
        disc(0xFFFFFF, 26.4, 8.8001, 1.6),
        disc(0xFFFFFF, 24.6, 14.2001, 1.6),
        disc(0xFFFFFF, 18.4, 14.2001, 1.6),
        disc(0xFFFFFF, 16.8, 8.8001, 1.6),
    };

    flags["TH"] = {band(0xA51931, 0, 7.3), band(0xF4F5F8, 7.3, 14.6), band(0x2D2A4A, 14.6, 29.4),
                   band(0xF4F5F8, 29.4, 36.7), band(0xA51931, 36.7, 44)};

    std::vector<Layer> us{{opaque(0xF4F5F7), rectangle(0, 44, 0, 44)}};
    for (auto [y0, y1] : {std::pair{0.0, 3.4}, {6.8, 10.2}, {13.5, 16.9}, {20.3, 23.7001}, {27.1, 30.5},
                          {33.8, 37.2001}, {40.6, 44.0}})
        us.push_back(band(0xD62828, y0, y1));
    us.push_back({opaque(0x1F3C88), rectangle(0, 20, 0, 23.7)});
    const std::vector<double> wide{4.1999, 10, 15.8};
    const std::vector<double> narrow{7.0998, 12.8999};
    for (auto [y, xs] : {std::pair{4.2, wide}, {8.4, narrow}, {12.6, wide}, {16.8, narrow}, {21.0001, wide}})
        for (double x : xs) us.push_back(disc(0xFFFFFF, x, y, 1.3));
    flags["US"] = std::move(us);

    return flags;
}

}  // namespace

const std::map<std::string, std::vector<Layer>>& FlagArtwork::layers() {
    static const std::map<std::string, std::vector<Layer>> table = build();
    return table;
}

}  // namespace qiv
