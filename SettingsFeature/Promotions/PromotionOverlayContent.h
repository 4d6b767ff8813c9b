#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <optional>

namespace qiv {

// What the overlay of the shown promotion draws, and what its controls do.
struct PromotionOverlayContent {
    QImage image;
    std::optional<QString> title;
    bool splash = false;
    Date deadline{};
    bool hasLink = false;
    std::function<void()> dismiss;
    std::function<void()> open;
};

}  // namespace qiv
