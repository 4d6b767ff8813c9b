#pragma once

#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtGui/QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace qiv {

// Text in a style, broken into lines at a width, with the style's leading
// (line height − 1.2 × size, never negative) added below every line but the
// last. A "\n" in the text breaks the line. Laid out once when made; drawn
// as often as needed.
class QivTextLayout {
public:
    QivTextLayout(const QString& text, const QivTextStyle& style, qreal width);

    // The tops of the lines, from 0.
    const std::vector<qreal>& lineTops() const { return lineTops_; }
    QSizeF size() const { return size_; }
    qreal leading() const { return leading_; }

    void draw(QPainter& painter, QPointF topLeft) const;

private:
    std::shared_ptr<QTextLayout> layout_;  // shared so the layout copies cheaply
    std::vector<qreal> lineTops_;
    QSizeF size_;
    qreal leading_ = 0;
};

}  // namespace qiv
