#include "DesignKit/Painting/QivUnevenRoundedRectangle.h"

#include <algorithm>

namespace qiv {

QPainterPath QivUnevenRoundedRectangle::path(const QRectF& rect) const {
    const QRectF r = rect.normalized();
    const double most = std::min(r.width(), r.height()) / 2;
    const double tl = std::clamp(radii.topLeading, 0.0, most);
    const double tr = std::clamp(radii.topTrailing, 0.0, most);
    const double br = std::clamp(radii.bottomTrailing, 0.0, most);
    const double bl = std::clamp(radii.bottomLeading, 0.0, most);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Qt's angles run anticlockwise from three o'clock; each corner turns a
    // quarter clockwise (negative sweep).
    if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

}  // namespace qiv
