#include "VPNFeature/Views/Guide/GuideButtons.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtWidgets/QPushButton>

namespace qiv {

QAbstractButton* GuideButtons::primary(const QString& text, int height, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedHeight(height);
    qivTextStyle(*button, QivTypography::button);
    return button;
}

QAbstractButton* GuideButtons::secondary(const QString& text, int height, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedHeight(height);
    qivTextStyle(*button, QivTypography::bodyMedium);
    return button;
}

QAbstractButton* GuideButtons::link(const QString& text, QivColorToken colour, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    qivTextStyle(*button, QivTypography::body);
    qivForeground(*button, colour);
    return button;
}

}  // namespace qiv
