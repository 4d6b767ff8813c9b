#include "BrowserFeature/Views/Kit/BrowserPicker.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>

#include <cmath>

namespace qiv {

BrowserPicker::BrowserPicker(const BrowserPalette& palette, QWidget* parent) : QComboBox(parent), palette_(palette) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(height);
    qivTextStyle(*this, QivTypography::labelMedium);
    // The open list is drawn by the toolkit: give it the sheet's colours.
    QPalette colours = view()->palette();
    colours.setColor(QPalette::Base, palette.panelBackground.color());
    colours.setColor(QPalette::Window, palette.panelBackground.color());
    colours.setColor(QPalette::Text, palette.textPrimary.color());
    colours.setColor(QPalette::Highlight, QivColors::Brand::primary.color());
    colours.setColor(QPalette::HighlightedText, QivColors::Text::onPrimary.color());
    view()->setPalette(colours);
    view()->setFont(QivTypography::labelMedium.font());
}

QSize BrowserPicker::sizeHint() const {
    const QFontMetricsF text(QivTypography::labelMedium.font());
    double widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, text.horizontalAdvance(itemText(i)));
    const double mark = QFontMetricsF(QivTypography::caption.font()).horizontalAdvance(QChar(disclosure));
    return {int(std::ceil(2 * horizontalPadding + widest + spacing + mark)), height};
}

void BrowserPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF field = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette_.divider.color(), 1));
    painter.setBrush(palette_.subtleBackground.color());
    painter.drawRoundedRect(field, cornerRadius - 0.5, cornerRadius - 0.5);

    const QRectF inner = QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    qivTextStyle(painter, QivTypography::caption);
    qivForeground(painter, palette_.textTertiary);
    const double mark = painter.fontMetrics().horizontalAdvance(QChar(disclosure));
    painter.drawText(inner, int(Qt::AlignRight | Qt::AlignVCenter), QString(QChar(disclosure)));
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, palette_.textPrimary);
    const QRectF title = inner.adjusted(0, 0, -(mark + spacing), 0);
    painter.drawText(title, int(Qt::AlignLeft | Qt::AlignVCenter),
                     painter.fontMetrics().elidedText(currentText(), Qt::ElideRight, int(title.width())));
}

}  // namespace qiv
