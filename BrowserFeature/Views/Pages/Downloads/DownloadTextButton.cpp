#include "BrowserFeature/Views/Pages/Downloads/DownloadTextButton.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

namespace qiv {

DownloadTextButton::DownloadTextButton(const QString& title, const QivTextStyle& style, QivColorToken colour,
                                       QWidget* parent, int horizontalPadding, int height)
    : QAbstractButton(parent), colour_(colour), padding_(horizontalPadding), height_(height) {
    setText(title);
    qivTextStyle(*this, style);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DownloadTextButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int lineHeight = int(std::ceil(metrics.height()));
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * padding_, height_ > 0 ? height_ : lineHeight};
}

void DownloadTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    if (!isEnabled()) painter.setOpacity(0.45);
    qivForeground(painter, colour_);
    painter.drawText(rect().adjusted(padding_, 0, -padding_, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace qiv
