#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtWidgets/QAbstractButton>

namespace qiv {

// A word that is the button: no bezel, no background and no hover look of
// its own, the title in one style and colour, padded at both sides. Drawn at
// 45 % opacity while disabled.
class DownloadTextButton : public QAbstractButton {
    Q_OBJECT

public:
    DownloadTextButton(const QString& title, const QivTextStyle& style, QivColorToken colour, QWidget* parent = nullptr,
                       int horizontalPadding = 0, int height = 0);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QivColorToken colour_;
    int padding_;
    int height_;
};

}  // namespace qiv
