#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

class QPainter;
class QWidget;

namespace qiv {

// The colour and text-style helpers every view calls instead of turning
// tokens into Qt styling itself.

// The token's sRGB colour as the widget's text, window-text and button-text
// colour in every state.
void qivForeground(QWidget& widget, QivColorToken colour);
// The token's colour as the painter's pen.
void qivForeground(QPainter& painter, QivColorToken colour);

// The style's font (system family, pixel size, weight, tracking). The leading
// of multi-line text is applied by QivTextLayout, which draws it.
void qivTextStyle(QWidget& widget, const QivTextStyle& style);
void qivTextStyle(QPainter& painter, const QivTextStyle& style);

// The one family every text of the application is drawn in, set as the
// application's font at the body style's size.
void qivApplyApplicationFont();

}  // namespace qiv
