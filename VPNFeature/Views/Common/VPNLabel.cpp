#include "VPNFeature/Views/Common/VPNLabel.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtWidgets/QLabel>

namespace qiv {

QLabel* makeVPNLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
                     Qt::Alignment alignment, bool wraps) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setAlignment(alignment);
    label->setWordWrap(wraps);
    return label;
}

}  // namespace qiv
