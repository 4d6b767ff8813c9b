#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QString>

class QLabel;
class QWidget;

namespace qiv {

// A plain-text label in a text style and colour token, as the settings
// screens write their texts; `wraps` breaks it onto as many lines as it needs,
// always at its full height.
QLabel* makeSettingsLabel(const QString& text, const QivTextStyle& style, QivColorToken colour,
                          QWidget* parent = nullptr, bool wraps = false);

}  // namespace qiv
