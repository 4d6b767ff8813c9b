#include "AccountFeature/Views/Kit/AccountSymbolButton.h"

#include "DesignKit/Symbols/QivSymbol.h"

#include <QtGui/QPainter>

namespace qiv {

AccountSymbolButton::AccountSymbolButton(QString symbol, QivColorToken tint, int size, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), tint_(tint), size_(size) {
    setFixedSize(size_, size_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AccountSymbolButton::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    update();
}

void AccountSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isDown()) painter.setOpacity(0.7);
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(QPoint(0, 0), QivSymbol::pixmap(symbol_, tint_, QSize(size_, size_), ratio));
}

}  // namespace qiv
