#include "DesignKit/Painting/QivPathCommandShape.h"

#include <algorithm>

namespace qiv {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

QPainterPath QivPathCommandShape::path(const QRectF& rect) const {
    const double scale = std::min(rect.width(), rect.height()) / canvas;
    const auto map = [&](double x, double y) { return QPointF(rect.left() + scale * x, rect.top() + scale * y); };
    QPainterPath path;
    // QPainterPath starts at its own (0, 0), not the rectangle's corner.
    path.moveTo(map(0, 0));
    QPointF current(0, 0);
    for (const QivPathCommand& command : commands) {
        std::visit(Overloaded{
                       [&](const QivPath::Move& c) {
                           current = {c.x, c.y};
                           path.moveTo(map(c.x, c.y));
                       },
                       [&](const QivPath::Line& c) {
                           current = {c.x, c.y};
                           path.lineTo(map(c.x, c.y));
                       },
                       [&](const QivPath::Horizontal& c) {
                           current.setX(c.x);
                           path.lineTo(map(current.x(), current.y()));
                       },
                       [&](const QivPath::Vertical& c) {
                           current.setY(c.y);
                           path.lineTo(map(current.x(), current.y()));
                       },
                       [&](const QivPath::Curve& c) {
                           current = {c.x, c.y};
                           path.cubicTo(map(c.x1, c.y1), map(c.x2, c.y2), map(c.x, c.y));
                       },
                       [&](const QivPath::Close&) { path.closeSubpath(); },
                   },
                   command);
    }
    if (commands.empty()) return {};
    return path;
}

}  // namespace qiv
