#pragma once

#include "VPNFeature/Views/Flags/FlagArtwork.h"

#include <QtCore/QRectF>

#include <vector>

class QPainter;

namespace qiv {

// Paints a flag's layers in order, the first at the back, each filled with
// its colour under the non-zero rule, antialiased.
struct FlagArtworkView {
    std::vector<FlagArtwork::Layer> layers;

    void paint(QPainter& painter, const QRectF& rect) const;
};

}  // namespace qiv
