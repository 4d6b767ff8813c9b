#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QString>
#include <QtWidgets/QLabel>

namespace qiv {

// A plain-text label in a text style and colour, as the account screens write
// their texts; `wraps` breaks it onto as many lines as it needs.
QLabel* makeAccountLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
                         bool wraps = false);

}  // namespace qiv
