#include "DesignKit/Views/QivShrinkingLabel.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

// Sizes are pixel sizes (the design kit's fonts) or, failing that, points.
double qivShrinkingLabelSize(const QFont& font) {
    return font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF();
}

QFont qivShrinkingLabelResized(const QFont& font, double size) {
    QFont resized = font;
    if (font.pixelSize() > 0) {
        resized.setPixelSize(std::max(1, int(std::floor(size))));
    } else {
        resized.setPointSizeF(size);
    }
    return resized;
}

}  // namespace

QivShrinkingLabel::QivShrinkingLabel(const QString& text, QWidget* parent, double minimumScale)
    : QLabel(text, parent), minimumScale_(minimumScale) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QivShrinkingLabel::Fit QivShrinkingLabel::fit(const QFont& font, const QString& text, int width, double minimumScale) {
    const auto fits = [&](const QFont& candidate) { return QFontMetricsF(candidate).horizontalAdvance(text) <= width; };
    if (fits(font)) return {font, text};
    const bool pixels = font.pixelSize() > 0;
    const double full = qivShrinkingLabelSize(font);
    // A pixel size is whole: the floor is the first whole size not below the scale.
    const double smallest = pixels ? std::ceil(full * minimumScale) : full * minimumScale;
    const double step = pixels ? 1 : 0.5;
    // The largest size that fits, a step at a time (a handful of steps).
    QFont candidate = font;
    for (double size = full - step; size > smallest; size -= step) {
        candidate = qivShrinkingLabelResized(font, size);
        if (fits(candidate)) return {candidate, text};
    }
    candidate = qivShrinkingLabelResized(font, smallest);
    if (fits(candidate)) return {candidate, text};
    return {candidate, QFontMetricsF(candidate).elidedText(text, Qt::ElideRight, width)};
}

QivShrinkingLabel::Fit QivShrinkingLabel::shown() const {
    return fit(font(), text(), contentsRect().width(), minimumScale_);
}

QSize QivShrinkingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void QivShrinkingLabel::paintEvent(QPaintEvent*) {
    const Fit drawn = shown();
    QPainter painter(this);
    painter.setFont(drawn.font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, drawn.text);
}

}  // namespace qiv
