#include "DesignKit/Painting/QivStyling.h"

#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace qiv {

void qivForeground(QWidget& widget, QivColorToken colour) {
    QPalette palette = widget.palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::All, role, colour.color());
    }
    widget.setPalette(palette);
}

void qivForeground(QPainter& painter, QivColorToken colour) { painter.setPen(colour.color()); }

void qivTextStyle(QWidget& widget, const QivTextStyle& style) { widget.setFont(style.font()); }

void qivTextStyle(QPainter& painter, const QivTextStyle& style) { painter.setFont(style.font()); }

void qivApplyApplicationFont() { QGuiApplication::setFont(QivTypography::body.font()); }

}  // namespace qiv
