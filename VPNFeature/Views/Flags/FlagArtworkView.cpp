#include "VPNFeature/Views/Flags/FlagArtworkView.h"

#include "VPNFeature/Views/Flags/FlagPathShape.h"

#include <QtGui/QPainter>

namespace qiv {

void FlagArtworkView::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const FlagArtwork::Layer& layer : layers)
        painter.fillPath(FlagPathShape{layer.commands}.path(rect), layer.fill.color());
    painter.restore();
}

}  // namespace qiv
