#pragma once

#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtWidgets/QWidget>

namespace qiv {

// One statistics tile of the province page's side column: a value above its
// label, centred on a rounded tile as wide as it is given. The value stays on
// one line: it shrinks down to 70 % of its size to fit, and only then is cut.
// One accessibility element.
class ProvinceStat : public QWidget {
    Q_OBJECT

public:
    ProvinceStat(QString value, QString label, QWidget* parent = nullptr);

    const QString& value() const { return value_; }
    const QString& label() const { return label_; }
    void setValue(QString value);
    void setLabel(QString label);

    // The value's text style at a tile width: the number style, its size
    // scaled down (never below 70 %) until the value fits.
    static QivTextStyle valueStyle(const QString& value, double width);
    // The value as drawn at a tile width: whole, or cut with "…" when even
    // the smallest size does not fit.
    static QString shownValue(const QString& value, double width);
    // Where the value and the label are drawn in a tile of a given size.
    static QRectF valueRect(QSizeF size);
    static QRectF labelRect(QSizeF size);

    static constexpr double tileHeight = 58;
    static constexpr double radius = 12;
    static constexpr double spacing = 3;
    static constexpr double smallestScale = 0.7;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    QString value_;
    QString label_;
};

}  // namespace qiv
