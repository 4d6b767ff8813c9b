#include "AccountFeature/Views/Kit/AccountLabel.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {

QLabel* makeAccountLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
                         bool wraps) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

}  // namespace qiv
