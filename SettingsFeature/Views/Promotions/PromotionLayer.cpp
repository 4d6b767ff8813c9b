#include "SettingsFeature/Views/Promotions/PromotionLayer.h"

#include "SettingsFeature/Views/Promotions/PromotionOverlayView.h"

#include <QtCore/QPointer>

namespace qiv {

QWidget* PromotionLayer::make(PromotionPresentation* presentation) {
    if (!presentation) return new QWidget;
    std::optional<PromotionOverlayContent> content = presentation->overlay();
    if (!content) return new QWidget;
    return new PromotionOverlayView(std::move(*content), presentation->clock(), presentation->sleeper());
}

PromotionPresentation::ViewMaker PromotionLayer::maker(PromotionPresentation& presentation) {
    return [weak = QPointer<PromotionPresentation>(&presentation)]() -> QWidget* { return make(weak.data()); };
}

}  // namespace qiv
