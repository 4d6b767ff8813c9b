#include "AccountFeature/Views/Kit/AccountElidedLabel.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {

AccountElidedLabel::AccountElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(text, parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    elide();
}

QSize AccountElidedLabel::minimumSizeHint() const {
    // Room for a character or two around the ellipsis.
    return {fontMetrics().horizontalAdvance(QStringLiteral("0…0")), QLabel::minimumSizeHint().height()};
}

void AccountElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void AccountElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void AccountElidedLabel::elide() {
    shown_ = fontMetrics().elidedText(text(), mode_, width());
}

void AccountElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown_);
}

}  // namespace qiv
