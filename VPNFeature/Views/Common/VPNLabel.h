#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QString>

class QLabel;
class QWidget;

namespace qiv {

// A plain-text label in a text style and colour token, as every VPN prompt
// and guide writes its texts; `wraps` breaks it onto as many lines as needed.
QLabel* makeVPNLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool wraps = false);

}  // namespace qiv
