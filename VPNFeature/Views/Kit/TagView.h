#pragma once

#include "DesignKit/Tokens/QivColorToken.h"

#include <QtWidgets/QWidget>

namespace qiv {

// A small label: micro medium text in `foreground`, 6 points of padding on
// each side, 18 high, on `background` in a rounded rectangle of radius 6.
class TagView : public QWidget {
    Q_OBJECT

public:
    TagView(QString text, QivColorToken foreground, QivColorToken background, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QivColorToken foreground() const { return foreground_; }
    QivColorToken background() const { return background_; }
    void set(QString text, QivColorToken foreground, QivColorToken background);

    static constexpr double tagHeight = 18;
    static constexpr double horizontalPadding = 6;
    static constexpr double radius = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QivColorToken foreground_;
    QivColorToken background_;
};

}  // namespace qiv
