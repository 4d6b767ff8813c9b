#pragma once

#include <QtCore/QString>

class QMessageBox;

namespace qiv {

// Text from outside (the backend, a web page, a file) is shown as it is
// written: markup in it is never rendered, so "<img src=/dev/zero>" shows those
// characters and opens nothing. Labels take Qt::PlainText; tooltips and message
// boxes guess the format from the text, so they go through these helpers.

// `text` for setToolTip or QToolTip::showText: itself when Qt would show it as
// plain text anyway, else escaped into rich text that shows it literally.
QString qivPlainToolTip(const QString& text);

// The box's text and informative text as plain text. Call once both are set
// (an informative text set empty and then again loses the setting).
void qivPlainMessageBox(QMessageBox& box);

}  // namespace qiv
