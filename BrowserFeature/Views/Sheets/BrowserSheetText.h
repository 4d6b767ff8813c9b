#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QString>

class QLabel;
class QWidget;

namespace qiv {

// A label of the sheets: the style's font in the token's colour.
QLabel* sheetLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent = nullptr);
// The sheets' thin rule between rows.
QWidget* sheetDivider(QivColorToken colour, QWidget* parent = nullptr);

}  // namespace qiv
