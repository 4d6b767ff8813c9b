#pragma once

#include <variant>

namespace qiv {

// Drawing commands in canvas units; QivPathCommandShape maps them into a rectangle.
namespace QivPath {
struct Move {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Move&, const Move&) = default;
};
struct Line {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Line&, const Line&) = default;
};
// To x at the current y.
struct Horizontal {
    double x = 0;
    friend constexpr bool operator==(const Horizontal&, const Horizontal&) = default;
};
// To y at the current x.
struct Vertical {
    double y = 0;
    friend constexpr bool operator==(const Vertical&, const Vertical&) = default;
};
// Cubic: first control point, second control point, end point.
struct Curve {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Curve&, const Curve&) = default;
};
struct Close {
    friend constexpr bool operator==(const Close&, const Close&) = default;
};
}  // namespace QivPath

using QivPathCommand =
    std::variant<QivPath::Move, QivPath::Line, QivPath::Horizontal, QivPath::Vertical, QivPath::Curve, QivPath::Close>;

}  // namespace qiv
