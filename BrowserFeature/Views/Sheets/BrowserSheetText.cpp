#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtWidgets/QLabel>

namespace qiv {

QLabel* sheetLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

QWidget* sheetDivider(QivColorToken colour, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(1);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour.color());
    bar->setPalette(palette);
    return bar;
}

}  // namespace qiv
