#include "AccountFeature/Views/Kit/AccountLabel.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {

QLabel* makeAccountLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent,
                         bool wraps) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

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

AccountShrinkingLabel::AccountShrinkingLabel(const QString& text, double minimumScale, QWidget* parent)
    : QLabel(text, parent), minimumScale_(minimumScale) {
    setTextFormat(Qt::PlainText);
}

AccountShrinkingLabel::Fit AccountShrinkingLabel::fit(const QFont& font, const QString& text, int width,
                                                      double minimumScale) {
    const int full = font.pixelSize() > 0 ? font.pixelSize() : int(std::round(font.pointSizeF()));
    const int smallest = std::max(1, int(std::ceil(full * minimumScale)));
    QFont sized = font;
    // A pixel at a time, from the full size down to the smallest allowed.
    for (int size = full; size >= smallest; --size) {
        sized.setPixelSize(size);
        if (QFontMetricsF(sized).horizontalAdvance(text) <= width) return {sized, text};
    }
    sized.setPixelSize(smallest);
    return {sized, QFontMetricsF(sized).elidedText(text, Qt::ElideRight, width)};
}

AccountShrinkingLabel::Fit AccountShrinkingLabel::shown() const {
    return fit(font(), text(), contentsRect().width(), minimumScale_);
}

QSize AccountShrinkingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void AccountShrinkingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Fit drawn = shown();
    painter.setFont(drawn.font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, drawn.text);
}

}  // namespace qiv
