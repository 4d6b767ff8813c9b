#pragma once

#include "DesignKit/Views/QivShrinkingLabel.h"

#include <QtWidgets/QWidget>

namespace qiv {

// A statistics tile: a value above its label, centred on a rounded tile of
// the page colour, 58 high, as wide as it is given (tiles in a row share the
// width). The value stays on one line: it shrinks down to 70 % of its size to
// fit, and only then is cut. Drawn, not built of labels, so that it is one
// accessibility element: the value, then the label. The current line card's
// cells and the province page's side column use it.
class StatCell : public QWidget {
    Q_OBJECT

public:
    StatCell(QString value, QString label, QWidget* parent = nullptr);

    const QString& value() const { return value_; }
    const QString& label() const { return label_; }
    void set(QString value, QString label);
    void setValue(QString value);
    void setLabel(QString label);

    // The value as drawn in a tile width: its font and its text.
    static QivShrinkingLabel::Fit shownValue(const QString& value, double width);
    // Where the value and the label are drawn in a tile of a given size.
    static QRectF valueRect(QSizeF size);
    static QRectF labelRect(QSizeF size);

    static constexpr double cellHeight = 58;
    static constexpr double radius = 12;
    static constexpr double spacing = 3;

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
