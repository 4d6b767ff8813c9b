#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtCore/QString>

class QAbstractButton;
class QWidget;

namespace qiv {

// The two buttons of both authorization guides. Interim: plain buttons until
// the VPN view kit's styles are in.
struct GuideButtons {
    static QAbstractButton* primary(const QString& text, int height, QWidget* parent);
    static QAbstractButton* secondary(const QString& text, int height, QWidget* parent);
    static QAbstractButton* link(const QString& text, QivColorToken colour, QWidget* parent);
};

}  // namespace qiv
