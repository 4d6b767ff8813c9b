#include "VPNFeature/Views/Flags/FlagPathShape.h"

#include "DesignKit/Painting/QivPathCommandShape.h"
#include "VPNFeature/Views/Flags/FlagArtwork.h"

#include <algorithm>

namespace qiv {

QPainterPath FlagPathShape::path(const QRectF& rect) const {
    // The design kit's walker works on its own canvas; a square of the same
    // corner scaled canvas / grid times gives the grid's scale.
    const double side = std::min(rect.width(), rect.height()) * QivPathCommandShape::canvas / FlagArtwork::grid;
    QPainterPath path = QivPathCommandShape{commands}.path(QRectF(rect.topLeft(), QSizeF(side, side)));
    path.setFillRule(Qt::WindingFill);
    return path;
}

}  // namespace qiv
