#include "DesignKit/Painting/QivTextLayout.h"

#include <QtGui/QPainter>
#include <QtGui/QTextOption>

#include <algorithm>

namespace qiv {

QivTextLayout::QivTextLayout(const QString& text, const QivTextStyle& style, qreal width)
    : layout_(std::make_shared<QTextLayout>(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator),
                                            style.font())),
      leading_(style.leading()) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->beginLayout();
    qreal y = 0;
    qreal widest = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        if (!lineTops_.empty()) y += leading_;
        line.setPosition(QPointF(0, y));
        lineTops_.push_back(y);
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout_->endLayout();
    size_ = QSizeF(widest, y);
}

void QivTextLayout::draw(QPainter& painter, QPointF topLeft) const { layout_->draw(&painter, topLeft); }

}  // namespace qiv
