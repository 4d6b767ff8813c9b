#include "SettingsFeature/Views/Kit/SettingsLabel.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtWidgets/QLabel>

namespace qiv {

QLabel* makeSettingsLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
                          bool wraps) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setWordWrap(wraps);
    if (wraps) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    return label;
}

}  // namespace qiv
