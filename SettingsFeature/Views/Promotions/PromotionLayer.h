#pragma once

#include "SettingsFeature/Promotions/PromotionPresentation.h"

class QWidget;

namespace qiv {

// The promotions' layer in the shell's modal host: the overlay of the shown
// promotion, or an empty widget while none is shown or the presentation is gone.
struct PromotionLayer {
    PromotionLayer() = delete;

    static QWidget* make(PromotionPresentation* presentation);
    // For registerSource: holds the presentation weakly.
    static PromotionPresentation::ViewMaker maker(PromotionPresentation& presentation);
};

}  // namespace qiv
