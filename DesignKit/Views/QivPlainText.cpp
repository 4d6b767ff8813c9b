#include "DesignKit/Views/QivPlainText.h"

#include <QtGui/QTextDocument>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

namespace qiv {

QString qivPlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void qivPlainMessageBox(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // The informative label guesses its format on its own; it lives while the
    // informative text is not empty.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
    }
}

}  // namespace qiv
