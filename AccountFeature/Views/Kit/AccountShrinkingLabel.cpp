#include "AccountFeature/Views/Kit/AccountShrinkingLabel.h"

#include "DesignKit/Painting/QivStyling.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {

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
