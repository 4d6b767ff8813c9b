#include "VPNFeature/Views/Kit/ModalContainer.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

namespace qiv {

ModalContainer::ModalContainer(double width, std::function<void()> onDismiss, QWidget* content, QWidget* parent)
    : QivModalCard(width,
                   {
                       .fill = QivColors::Background::card,
                       .radius = VPNMetrics::modalRadius,
                       .padding = 0,
                       .shadow = QivShadows::float_(),
                   },
                   std::move(onDismiss), content, parent) {
    card()->setObjectName(QStringLiteral("modalPanel"));
}

}  // namespace qiv
