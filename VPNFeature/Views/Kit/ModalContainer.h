#pragma once

#include "DesignKit/Views/QivModalCard.h"

#include <functional>

namespace qiv {

// A dialog over a VPN page: the design kit's modal card with the VPN look, a
// panel of `width` on the card colour with radius 24 and the float shadow,
// the content reaching its edges. The container takes ownership of `content`.
class ModalContainer : public QivModalCard {
    Q_OBJECT

public:
    ModalContainer(double width, std::function<void()> onDismiss, QWidget* content, QWidget* parent = nullptr);

    QRect panelRect() const { return cardRect(); }
    double panelWidth() const { return cardWidth(); }
};

}  // namespace qiv
